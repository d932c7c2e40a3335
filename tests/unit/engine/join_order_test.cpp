// Loop order of joined tables from estimated costs. Each case's costs are
// worked out by hand next to it: rows per table 10000 unless given, a scan
// start costs 250 rows, cost = 250 x (1 + R0 + ... + R(n-2)) + (R0 + ...
// + R(n-1)) where Rj is the product of the metrics of levels 0..j.
#include <gtest/gtest.h>

#include <vector>

#include "engine/join_plan.h"

namespace {

using engine::FromShape;
using engine::IndexElement;
using engine::JoinTerm;
using engine::PushCandidate;
using engine::TableIndexes;

PushCandidate push(int table, int column, CompareOp op, std::vector<int> reads) {
    PushCandidate p;
    p.table = table;
    p.column = column;
    p.op = op;
    p.reads = std::move(reads);
    return p;
}

JoinTerm term(int context, std::vector<int> reads, std::vector<PushCandidate> pushes) {
    JoinTerm t;
    t.context = context;
    t.reads = std::move(reads);
    t.pushes = std::move(pushes);
    return t;
}

// Tables at the top level, one unit each, in FROM order.
FromShape flat(int n) {
    FromShape s;
    s.context.assign(static_cast<size_t>(n), -1);
    for (int t = 0; t < n; ++t) {
        s.units.push_back({t});
        s.unit_after.emplace_back();
    }
    return s;
}

TableIndexes unique_key(std::vector<int> columns) {
    TableIndexes idx;
    idx.read = true;
    std::vector<IndexElement> index;
    for (int c : columns) index.push_back(IndexElement{c, true, 0});
    idx.indexes.push_back(index);
    return idx;
}

TEST(JoinOrder, InnerTablesReachedByKey) {
    // 0 lines (key InvoiceID, LineItemID), 1 invoices (key InvoiceID; Total is
    // column 8, ContactID column 5), 2 contacts (key ContactID).
    // Terms: l.InvoiceID = i.InvoiceID, c.ContactID = i.ContactID, i.Total > x.
    FromShape s = flat(3);
    s.terms.push_back(
        term(-1, {0, 1}, {push(0, 0, CompareOp::EQ, {1}), push(1, 0, CompareOp::EQ, {0})}));
    s.terms.push_back(
        term(-1, {1, 2}, {push(2, 0, CompareOp::EQ, {1}), push(1, 5, CompareOp::EQ, {2})}));
    s.terms.push_back(term(-1, {1}, {push(1, 8, CompareOp::GT, {})}));
    std::vector<TableIndexes> idx = {unique_key({0, 1}), unique_key({0}), unique_key({0})};
    // FROM order l, i, c: l 10000; i by its whole key (1) x 0.9 for its
    // second condition = 0.9; c by key 1: R = 10000, 9000, 9000, cost
    // 4,778,250.
    // i, l, c: i has Total only and no key: 10000 / 2 = 5000; l by the first
    // column of its key (unique): 1; c 1: R = 5000 each, cost 2,515,250:
    // cheaper by far (v = 0.31), it replaces the FROM order.
    // i, c, l costs the same (v = 0) and its second position has a better
    // index class (whole unique key 5 over first column 2): it replaces.
    // Every order with c or l before i costs above 10^7.
    EXPECT_EQ(engine::choose_order(s, idx), (std::vector<int>{1, 2, 0}));
}

TEST(JoinOrder, OuterJoinInnerSideFollowsWhatItsOnReads) {
    // contacts (0) LEFT JOIN invoices (1) ON i.ContactID = c.ContactID: the
    // inner side may not go first, whatever the costs. Invoices alone would
    // be cheaper outside: contacts has a key on ContactID that the order
    // invoices, contacts cannot use (the condition belongs to the ON of the
    // inner side, not to contacts).
    FromShape s = flat(2);
    s.context = {-1, 0};
    engine::JoinGroup g;
    g.tables = {1};
    s.groups.push_back(g);
    s.unit_after = {{}, {0}};
    s.terms.push_back(term(0, {0, 1}, {push(1, 5, CompareOp::EQ, {0})}));
    std::vector<TableIndexes> idx = {unique_key({0}), unique_key({0})};
    idx[1].row_count = 10;
    EXPECT_EQ(engine::choose_order(s, idx), (std::vector<int>{0, 1}));
}

TEST(JoinOrder, FromOrderKeptWhenCostsAreClose) {
    // No conditions: t0 10000 rows, t1 9000. FROM order: 250 x (1 + 10000) +
    // 10000 + 9 x 10^7; swapped: 250 x (1 + 9000) + 9000 + 9 x 10^7. They
    // differ by far less than a tenth: the FROM order stays.
    FromShape s = flat(2);
    std::vector<TableIndexes> idx(2);
    idx[1].row_count = 9000;
    EXPECT_EQ(engine::choose_order(s, idx), (std::vector<int>{0, 1}));
    // t1 with one row: swapped costs 250 x 2 + 1 + 10000 = 10,501 against
    // 250 x 10001 + 10000 + 10000 = 2,520,250: the cheaper order wins.
    idx[1].row_count = 1;
    EXPECT_EQ(engine::choose_order(s, idx), (std::vector<int>{1, 0}));
}

TEST(JoinOrder, KeyedLookupNeedsEqualityOnFirstKeyColumn) {
    const TableIndexes idx = unique_key({0, 1});
    const PushCandidate first_eq = push(0, 0, CompareOp::EQ, {1});
    const PushCandidate second_eq = push(0, 1, CompareOp::EQ, {1});
    const PushCandidate first_gt = push(0, 0, CompareOp::GT, {1});
    EXPECT_TRUE(engine::keyed_lookup(idx, {&first_eq}));
    EXPECT_FALSE(engine::keyed_lookup(idx, {&second_eq}));
    EXPECT_FALSE(engine::keyed_lookup(idx, {&first_gt}));
    EXPECT_FALSE(engine::keyed_lookup(TableIndexes{}, {&first_eq}));
}

}  // namespace
