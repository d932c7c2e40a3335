// Column reading by one walk of a record's element tree (record_walk.cpp).
//
// A table's column paths ("Contact/Name", "Tracking/TrackingCategory[2]/Option")
// are compiled once into a tree of steps. Walking a record, or a child element
// of a child table, visits each element at most once and notes, for every
// column whose path it completes, the first element in document order and how
// many elements the path selects: the node set an XPath evaluation of the path
// from that element would give, first node and count, without one evaluation
// per cell. A path outside the plain form (names with optional positions) is
// not compiled; the caller evaluates it as before.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "xero/catalogue.h"

namespace xero {

// What one walk found: per column number (0-based), the first element the
// path selects (null: none) and how many it selects.
struct WalkResult {
    std::vector<xmlNodePtr> first;
    std::vector<int> count;
};

class TableWalk {
  public:
    // Compiles the paths of t's columns. Child-relative columns (FLG_LVL1, not
    // counts) go to the child plan, the others to the record plan.
    explicit TableWalk(const table_info& t);

    // Walks base's subtree with the record plan (child false) or the child
    // plan; out holds one entry per column afterwards.
    void walk(xmlNodePtr base, bool child, WalkResult* out) const;

    // True when column col (0-based) is read by a walk.
    bool compiled(int col) const;

    // The plan for a table, compiled on first use and kept for the process.
    static const TableWalk& of(const table_info* t);

  private:
    struct Step {
        std::string name;
        int position = 0;               // 1-based position among same-named siblings; 0: any
        std::vector<int> children;      // steps below, sorted by name
        std::vector<int> columns;       // columns whose path ends here
        bool positional_below = false;  // some child step has a position
    };
    struct Plan {
        std::vector<Step> steps;  // steps[0] is the base element
    };

    static bool compile(const char* path, std::vector<std::pair<std::string, int>>* out);
    static void add(Plan* plan, const std::vector<std::pair<std::string, int>>& path, int col);
    void walk_step(const Plan& plan, int step, xmlNodePtr parent, WalkResult* out) const;

    int column_count_ = 0;
    Plan record_;
    Plan child_;
    std::vector<bool> compiled_;
};

}  // namespace xero
