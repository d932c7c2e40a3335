// Rowsets: what stands between an execution's stream of result rows
// (Statement::fetch) and the cursor the application asked for.
//
// A forward-only rowset keeps nothing: next() asks the execution for its
// next row and the values are the execution's own, so a scan of any size
// runs in the memory of one row.
//
// A static rowset stores every row as it is read, as one fixed-length
// record of value images (support/value.h, value_to_dm), in a SpillRecords
// (spill.h): the last cache_size records in memory, the rest in a private
// work file created on the first eviction. position(r) makes record r (1 to
// the row count) current: a record already held is rebuilt from its image;
// otherwise rows are read from the execution and appended until r rows are
// held or the execution ends. A value longer than its column's room (long
// text and binary, or text beyond the column's declared length) goes whole
// to a second work file and its record slot holds where it lies.
//
// Order: Rowset(statement, ...) after Statement::initialise_exec; then
// next() (forward-only) or position()/read_all() (static); destroyed
// before the execution is released. Results: 0, 1 (a row came with a
// diagnostic), 100 (no such row), -1 after a diagnostic posted on the
// statement's host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/spill.h"
#include "support/mem.h"
#include "support/value.h"

namespace engine {

class Statement;

enum RowsetType { ROWSET_FWD = 0, ROWSET_STATIC = 1, ROWSET_KEYSET = 2 };

// Record cache of a static rowset when the data source sets none.
constexpr int DEFAULT_RECORD_CACHE = 30;

// What a rowset needs of a result column: its SQL type and octet length
// (the room its values take in a record).
struct RowsetColumn {
    int sql_type = 0;
    int octet_length = 0;
};

class Rowset {
  public:
    // work_dir: where work files go ("" = the current directory);
    // cache_size: records kept in memory (<= 0: DEFAULT_RECORD_CACHE).
    Rowset(Statement& statement, int rowset_type, std::vector<RowsetColumn> columns,
           std::string work_dir, int cache_size);
    ~Rowset();
    Rowset(const Rowset&) = delete;
    Rowset& operator=(const Rowset&) = delete;

    int type() const { return type_; }

    // Forward-only: the execution's next row.
    [[nodiscard]] int next();
    // Static: record r (1-based) becomes current.
    [[nodiscard]] int position(int64_t r);
    // Static: every remaining row is read; 0, 1 or -1.
    [[nodiscard]] int read_all();

    // Static: puts new values (1-based column, value) into the current
    // record, which is then rebuilt from it: 0 or -1.
    [[nodiscard]] int replace_current(const std::vector<std::pair<int, Value*>>& changes);

    // Rows held so far (static) or delivered so far (forward-only).
    int64_t record_count() const { return record_count_; }
    // The execution has no more rows.
    bool complete() const { return complete_; }
    // 1-based number of the current record, 0 before the first.
    int64_t current() const { return current_; }
    // Column i (1-based) of the current row; null before a row.
    Value* value(int i) const;
    int column_count() const { return static_cast<int>(columns_.size()); }
    // The record file went to disk.
    bool spilled() const;

  private:
    [[nodiscard]] int append();
    [[nodiscard]] int extract(int64_t r);
    [[nodiscard]] int put_value(int i, Value* v, unsigned char* slot);
    [[nodiscard]] int get_value(int i, const unsigned char* slot);
    int file_error(const char* what, int error);
    int out_of_memory();

    Statement& statement_;
    int type_;
    std::vector<RowsetColumn> columns_;
    std::vector<size_t> offsets_;  // per column: its slot in the record
    std::vector<size_t> rooms_;    // per column: bytes of its value image
    std::string work_dir_;
    MemHandle pool_ = nullptr;
    std::vector<Value*> values_;  // the rebuilt current row (static)
    std::vector<unsigned char> record_;
    std::unique_ptr<SpillRecords> file_;
    std::unique_ptr<SpillFile> overflow_;
    uint64_t overflow_end_ = 0;
    int64_t record_count_ = 0;
    int64_t current_ = 0;
    bool complete_ = false;
    int write_error_ = 0;       // errno of a failed record write: the cursor reads no further
    bool row_is_live_ = false;  // forward-only: the execution holds a current row
};

}  // namespace engine
