// The empty target (dal/targets.h).
#include "dal/targets.h"

namespace dal {

// Clears the caller's value before reporting no data, so nothing left from an earlier row can be
// read.
int EmptyCursor::get_data(int, Value& out) {
    set_value_to_null(&out);
    return DAL_NO_DATA;
}

std::unique_ptr<Cursor> EmptySource::open_cursor(DiagSink&) {
    return std::make_unique<EmptyCursor>();
}

std::unique_ptr<DataSource> make_empty_source() {
    return std::make_unique<EmptySource>();
}

}  // namespace dal
