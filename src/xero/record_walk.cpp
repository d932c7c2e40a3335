// Column reading by one walk of a record's element tree (record_walk.h).
#include "xero/record_walk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace xero {

namespace {

bool name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool name_char(char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// An element XPath's name test "name" selects: that local name, no namespace.
bool name_matches(xmlNodePtr n, const std::string& name) {
    // libxml2 keeps a prefix apart from the local name, so the namespace has to be tested
    // separately.
    return (!n->ns || !n->ns->href) &&
           strcmp(reinterpret_cast<const char*>(n->name), name.c_str()) == 0;
}

}  // namespace

// "A/B[2]/C" into (A,0) (B,2) (C,0). False for anything else: an absolute
// path, axes, attributes, wild cards, functions, other predicates.
bool TableWalk::compile(const char* path, std::vector<std::pair<std::string, int>>* out) {
    // The constructor reuses one vector for every column. After a false return it may still hold
    // the leading steps, so it is usable only on true.
    out->clear();
    if (!path || !*path) return false;
    const char* p = path;
    for (;;) {
        if (!name_start(*p)) return false;
        const char* start = p;
        while (name_char(*p)) ++p;
        std::string name(start, static_cast<size_t>(p - start));
        int position = 0;
        if (*p == '[') {
            ++p;
            // Positions start at 1. Since 0 stands for "no predicate" in the result, accepting [0]
            // would turn it into a plain name.
            if (*p < '1' || *p > '9') return false;
            while (*p >= '0' && *p <= '9') {
                position = position * 10 + (*p - '0');
                // Stops long before the next multiplication by ten could overflow an int.
                if (position > 1000000) return false;
                ++p;
            }
            if (*p != ']') return false;
            ++p;
        }
        out->emplace_back(std::move(name), position);
        if (!*p) return true;
        if (*p != '/') return false;
        ++p;
    }
}

// Merges the path into a tree of steps, with step 0 standing for the base element. Paths with a
// common beginning share steps: A/B and A/C give one A with two children. B and B[2] stay separate
// steps, because the position is part of the match.
void TableWalk::add(Plan* plan, const std::vector<std::pair<std::string, int>>& path, int col) {
    if (plan->steps.empty()) plan->steps.emplace_back();
    int at = 0;
    for (const auto& [name, position] : path) {
        int next = -1;
        for (int c : plan->steps[static_cast<size_t>(at)].children) {
            const Step& s = plan->steps[static_cast<size_t>(c)];
            if (s.name == name && s.position == position) next = c;
        }
        if (next < 0) {
            next = static_cast<int>(plan->steps.size());
            Step s;
            s.name = name;
            s.position = position;
            plan->steps.push_back(std::move(s));
            // Taken only after the push_back, which may move the steps and leave an earlier
            // reference dangling.
            Step& parent = plan->steps[static_cast<size_t>(at)];
            parent.children.push_back(next);
            if (position) parent.positional_below = true;
        }
        at = next;
    }
    plan->steps[static_cast<size_t>(at)].columns.push_back(col);
}

TableWalk::TableWalk(const table_info& t) : column_count_(t.column_count) {
    compiled_.assign(static_cast<size_t>(t.column_count), false);
    std::vector<std::pair<std::string, int>> path;
    for (int i = 0; i < t.column_count; ++i) {
        const column_info& c = t.column_info[i];
        if (!compile(c.column_xpath, &path)) continue;
        // Child columns have paths relative to the child element. A count column is read from the
        // record even when it carries the child flag.
        const bool child = (c.flags & ColumnFlag::FLG_LVL1) && !(c.flags & ColumnFlag::FLG_COUNT);
        add(child ? &child_ : &record_, path, i);
        compiled_[static_cast<size_t>(i)] = true;
    }
    // walk_step finds names by binary search, so the child lists must be sorted once all paths are
    // in. Only the lists of indices are reordered; the steps keep their places, so the indices
    // stay valid.
    for (Plan* plan : {&record_, &child_}) {
        for (Step& s : plan->steps) {
            std::sort(s.children.begin(), s.children.end(), [plan](int a, int b) {
                const Step& x = plan->steps[static_cast<size_t>(a)];
                const Step& y = plan->steps[static_cast<size_t>(b)];
                return x.name != y.name ? x.name < y.name : x.position < y.position;
            });
        }
    }
}

// A column whose path did not compile stays null after a walk, just like a missing element, so
// this is how a caller tells the two apart.
bool TableWalk::compiled(int col) const {
    return col >= 0 && col < column_count_ && compiled_[static_cast<size_t>(col)];
}

void TableWalk::walk(xmlNodePtr base, bool child, WalkResult* out) const {
    // Clears what an earlier walk left, so one WalkResult can serve many rows. With a null base
    // every column reads as missing, with count 0.
    out->first.assign(static_cast<size_t>(column_count_), nullptr);
    out->count.assign(static_cast<size_t>(column_count_), 0);
    const Plan& plan = child ? child_ : record_;
    if (!base || plan.steps.empty()) return;
    walk_step(plan, 0, base, out);
}

// Visits the element children of parent once and descends only where a step matches, so the
// recursion is no deeper than the longest column path.
void TableWalk::walk_step(const Plan& plan, int step, xmlNodePtr parent, WalkResult* out) const {
    const Step& s = plan.steps[static_cast<size_t>(step)];
    if (s.children.empty()) return;
    // Same-named siblings seen so far, per child step (positions only).
    std::vector<int> seen;
    // Fresh for each parent, so positions restart as in XPath: A/B[2] on two A elements with two B
    // each matches twice.
    if (s.positional_below) seen.assign(s.children.size(), 0);
    const auto by_name = [&plan](int a, const char* name) {
        return strcmp(plan.steps[static_cast<size_t>(a)].name.c_str(), name) < 0;
    };
    for (xmlNodePtr n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const char* name = reinterpret_cast<const char*>(n->name);
        // Lands on the first step with this name. Steps with the same name are adjacent, so the
        // loop below stops at the first different one.
        auto it = std::lower_bound(s.children.begin(), s.children.end(), name, by_name);
        for (; it != s.children.end(); ++it) {
            const Step& c = plan.steps[static_cast<size_t>(*it)];
            if (!name_matches(n, c.name)) break;
            if (c.position) {
                const size_t k = static_cast<size_t>(it - s.children.begin());
                // Goes on rather than stopping, since another position may fit: for the second B,
                // steps B and B[2] both match while B[1] is passed over.
                if (++seen[k] != c.position) continue;
            }
            for (int col : c.columns) {
                auto& first = out->first[static_cast<size_t>(col)];
                // Siblings come in document order, so the first match stays and later ones only
                // raise the count. Three matches leave the first node and a count of 3.
                if (!first) first = n;
                ++out->count[static_cast<size_t>(col)];
            }
            walk_step(plan, *it, n, out);
        }
    }
}

// Builds a table's plan on first use and keeps it until the process ends. The key is the address,
// so a table description must stay in place with its columns unchanged. The lock covers look-up
// and building only; the returned plan is not modified afterwards, and its reference stays valid
// as other tables are added.
const TableWalk& TableWalk::of(const table_info* t) {
    static std::mutex lock;
    static std::map<const table_info*, std::unique_ptr<TableWalk>> plans;
    std::lock_guard<std::mutex> hold(lock);
    auto& plan = plans[t];
    if (!plan) plan = std::make_unique<TableWalk>(*t);
    return *plan;
}

}  // namespace xero
