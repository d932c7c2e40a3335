// The layer's own targets: the views target (index 0) and the information
// schema (index 1), and the empty target both start from.
//
// The empty target holds no tables: every description look-up answers "not
// found", every catalog listing is empty, every scan is refused and every
// change is refused without a diagnostic. It answers no information request
// (get_info gives DAL_NO_DATA).
#pragma once

#include <memory>

#include "dal/source.h"

namespace dal {

class EmptyCursor : public Cursor {
  public:
    int start_query(DALTABLEINFO&, DALCOLUMNINFO*, const int*, int, QueryQualifier**) override {
        return DAL_ERROR;
    }
    int fetch() override { return DAL_NO_DATA; }
    int get_data(int col_num, Value& out) override;
    int reset() override { return DAL_SUCCESS; }
};

class EmptySource : public DataSource {
  public:
    int get_info(SourceInfo&) override { return DAL_NO_DATA; }
    std::unique_ptr<Cursor> open_cursor(DiagSink& diag) override;
};

// empty_target.cpp
std::unique_ptr<DataSource> make_empty_source();
class DataAccess;
// views_target.cpp: views stored in the settings of the data source dsn
// (none without one), run through dal's view service.
std::unique_ptr<DataSource> make_views_source(DataAccess& dal, const char* dsn);
// info_schema_target.cpp: its tables list what the connection's targets
// (reached through dal, which must outlive the source) hold.
std::unique_ptr<DataSource> make_info_schema_source(DataAccess& dal);

}  // namespace dal
