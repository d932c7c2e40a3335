// What the views target needs from the engine: describing and running the
// stored query of a view. The engine implements it (engine/view_service.h)
// and the connection hands it to its DataAccess, so the layer reaches the
// engine only through this interface.
//
// Order: describe(...) any time; open(...) -> fetch() / get_data(...) ...
// -> destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dal/records.h"
#include "support/diag_sink.h"

namespace dal {

// The rows of one run of a view's query.
class ViewRows {
  public:
    virtual ~ViewRows() = default;
    // DAL_SUCCESS with a row, DAL_NO_DATA at the end, DAL_ERROR (posted).
    virtual int fetch() = 0;
    // Result column col (from 1) of the current row, copied into out.
    virtual int get_data(int col, Value& out) = 0;
};

class ViewService {
  public:
    virtual ~ViewService() = default;
    // The result columns of the query text (column, type; the table names
    // are left to the caller): DAL_SUCCESS, or DAL_ERROR after posting on
    // diag.
    virtual int describe(DiagSink& diag, const std::string& query,
                         std::vector<DALCOLUMNINFO>& columns) = 0;
    // Runs the query; null after posting on diag (which must outlive the
    // rows).
    virtual std::unique_ptr<ViewRows> open(DiagSink& diag, const std::string& query) = 0;
};

}  // namespace dal
