// One table scan of the engine over the connection's data access layer: the
// few iterator operations row production uses, with column values read into
// the query's row values in each column's own type.
#pragma once

#include <memory>

#include "dal/records.h"

namespace engine {

class StatementHost;

class TableCursor {
  public:
    // A cursor on the host's data access, diagnostics on the host's sink;
    // null after a failure posted there.
    static std::unique_ptr<TableCursor> open(StatementHost& host);
    virtual ~TableCursor() = default;

    virtual int set_timeout(int seconds) = 0;
    // The source takes OR-ed conditions for this table.
    virtual bool can_or(DALTABLEINFO& dti) = 0;
    // DAL_* codes, as the layer's start query (negative count: alternatives).
    virtual int start(DALTABLEINFO& dti, DALCOLUMNINFO* dci, const int* pk, int count,
                      QueryQualifier** qualifiers) = 0;
    virtual int fetch() = 0;
    // Column col (1-based) of the current row into value, typed as the
    // column: DAL_SUCCESS, DAL_SUCCESS_WITH_INFO or DAL_ERROR.
    virtual int read(int col, const DALCOLUMNINFO& info, Value& value) = 0;
    virtual int reset() = 0;
};

}  // namespace engine
