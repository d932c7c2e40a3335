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
// Writes the image of v (null: NULL) into the slot of record.
void write_image(char* record, const ImageSlot& slot, const Value* v);

// The connection's work settings for a statement's sorts.
WorkSettings work_settings(Statement& statement);
Sort::DeadlineCheck deadline_check(Statement& statement);
// "General error: <detail>".
void post_general_error(Statement& statement, const std::string& detail, int native = 0);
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
