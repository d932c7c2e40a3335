// Inside the sorting stages (sort_stage.h): record layouts of value images,
// the stages' shared helpers and the grouping stage. Not for use outside
// src/engine/sort_stage.cpp and group.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sort.h"
#include "engine/sort_stage.h"

namespace engine {

class Query;

// Where one value image stands in a record.
struct ImageSlot {
    int offset = 0;
    int room = 0;  // header included
    int value_type = 0;
    bool long_value = false;  // the image refers to the data in a LongStore
};

// Value images one after another at fixed offsets.
class RecordLayout {
  public:
    // A slot for values of the SQL type with the given octet length; its
    // index.
    int add(int sql_type, int octet_length);
    // Widens slot i to hold values of the SQL type as well.
    void widen(int i, int sql_type, int octet_length);
    const ImageSlot& operator[](size_t i) const { return slots_[i]; }
    size_t size() const { return slots_.size(); }
    int length() const { return length_; }

  private:
    std::vector<ImageSlot> slots_;
    int length_ = 0;
};

// Room for an image of a value of the SQL type (header included).
int image_room(int sql_type, int octet_length);

// The data of long values (LONGVARCHAR, LONGVARBINARY) of sorted records:
// appended to a work file of their own ("rs...lng", made on first need and
// unlinked at once); the record's image holds the position and length.
class LongStore {
  public:
    LongStore(const WorkSettings& settings, MemHandle pool) : settings_(settings), pool_(pool) {}
    // False on a file error (error() tells it).
    [[nodiscard]] bool write(char* image, const Value* v);
    [[nodiscard]] bool read(const char* image, Value* v);
    const std::string& error() const { return error_; }
    void clear_error() { error_.clear(); }

  private:
    WorkSettings settings_;
    MemHandle pool_;
    WorkFile file_;
    std::string error_;
};

// Writes the image of v (null: NULL) into the slot of record; false when
// a long value cannot be stored (longs->error()).
[[nodiscard]] bool write_image(char* record, const ImageSlot& slot, const Value* v,
                               LongStore& longs);
// Rebuilds v from the slot; false on a file error (longs->error()) or no
// memory (longs->error() empty).
[[nodiscard]] bool read_image(const char* record, const ImageSlot& slot, Value* v,
                              LongStore& longs);

// The connection's work settings for a statement's sorts.
WorkSettings work_settings(Statement& statement);
Sort::DeadlineCheck deadline_check(Statement& statement);
// "General error: <detail>".
void post_general_error(Statement& statement, const std::string& detail, int native = 0);
// A long value that could not be stored or read back, or no memory.
void post_image_error(Statement& statement, const LongStore& longs);
// A failed sort call: its own text as a general error (a timeout has
// posted its diagnostic already).
void post_sort_error(Statement& statement, const Sort* sort, int rc);
// The description of an expression of a validated query.
ColumnDataType describe_expression(const void* expr);

// The groups of one query member (GROUP BY, HAVING): the member's
// qualifying rows sorted on the GROUP BY items; each record also holds the
// values of every table column the query reads, which are put back into the
// query's row before its aggregates are fed and its result columns
// computed. Owns the query.
std::unique_ptr<RowStream> make_grouped_rows(Statement& statement, std::unique_ptr<Query> query,
                                             int* rc);

}  // namespace engine
