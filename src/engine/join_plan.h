// The shape of a FROM clause and the order its tables are scanned in.
//
// Row production runs every query as one nested loop over base tables, one
// loop level per table. Joined tables (JOIN ... ON, {oj ...}) are flattened
// into that loop: an inner join adds its ON condition to the conditions of
// its context, an outer join makes its inner side a group of consecutive
// levels that is extended with NULLs once when no row of it satisfies the ON
// condition for the current rows outside it. A RIGHT join is the LEFT join
// of its sides swapped.
//
// The loop order is chosen from estimated costs: the top-level units (a
// table of the FROM list or of an inner join, or the whole inner side of an
// outer join, which keeps its own order) are tried in every order that puts
// an outer join's inner side after the tables its ON condition reads, and
// the cheapest is kept, so that a table reachable by an equality on its key
// becomes an inner loop fetched by key.
#pragma once

#include <string>
#include <vector>

#include "engine/exec_records.h"

namespace engine {

// The inner side of an outer join.
struct JoinGroup {
    int parent = -1;                 // the enclosing group, -1 at the top
    int depth = 1;                   // 1 for a group at the top, its parent's + 1 inside
    std::vector<int> tables;         // every table of the side, nested groups' included
    std::vector<const void*> terms;  // AND terms of its ON condition and of inner joins in it
    int start = -1, end = -1;        // its loop levels (first, last), once ordered
};

// One condition that may be handed to a table's scan: column `column` of
// table `table` compared (op) with `other`, which reads the tables in
// `reads` (all of this query).
struct PushCandidate {
    int table = 0;
    int column = 0;  // 0-based
    CompareOp op = CompareOp::EQ;
    const void* other = nullptr;
    std::vector<int> reads;
};

// One AND term of WHERE or of an ON condition.
struct JoinTerm {
    const void* expr = nullptr;
    int context = -1;         // group whose condition it is, -1 for WHERE and top-level ONs
    std::vector<int> reads;   // tables of this query it reads
    bool from_where = false;  // a WHERE term (checked with the whole WHERE clause)
    std::vector<PushCandidate> pushes;
};

// One index of a table as the data source describes it.
struct IndexElement {
    int column = 0;  // 0-based
    bool unique = false;
    int cardinality = 0;
};
struct TableIndexes {
    bool read = false;
    int row_count = 10000;
    double weight = 1.0;
    bool exclude_partial = false;
    std::vector<std::vector<IndexElement>> indexes;  // elements in key order
};

struct FromShape {
    std::vector<int> context;  // per table: innermost group holding it, -1 at the top
    std::vector<JoinGroup> groups;
    std::vector<JoinTerm> terms;
    // Top-level units in FROM order, each its tables in loop order, and the
    // tables each must come after.
    std::vector<std::vector<int>> units;
    std::vector<std::vector<int>> unit_after;
    const char* unsupported = nullptr;  // a join form row production does not run
    int full_group = -1;                // the right side of a FULL join (the whole FROM clause)
};

// The shape of ex's FROM clause and its WHERE terms. False, with
// `unsupported` set, for a join form row production does not run.
bool build_from_shape(const Exec_Select& ex, FromShape& out);

// True when group g is group `outer` or nested inside it.
bool group_within(const FromShape& shape, int g, int outer);

// Loop order (table per level, outermost first) chosen by cost from the
// tables' index information.
std::vector<int> choose_order(const FromShape& shape, std::vector<TableIndexes>& indexes);

// The candidates of the terms usable by `table` when the tables marked in
// `before` are outside it in the loop: those of its own context.
std::vector<const PushCandidate*> usable_pushes(const FromShape& shape, int table,
                                                const std::vector<char>& before);

// True when the table's index information shows a key among the usable
// candidates: an equality on the first column of one of its indexes.
bool keyed_lookup(const TableIndexes& idx, const std::vector<const PushCandidate*>& pushes);

// The comparison with its sides swapped (a < b as b > a).
CompareOp mirrored(CompareOp op);
// The AND-ed terms of a condition, in order (null gives none).
void and_terms(const void* node, std::vector<const void*>& out);

}  // namespace engine
