// Fake targets and a fake host for the data access layer's tests.
//
// Each of the three target slots gets a FakeTarget: a few named tables, the
// rows of its catalog results, and switches for its answers. The fake host
// takes the connection's attribute list as a DalAttrList and records every
// diagnostic posted.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "dal/dal_attrs.h"
#include "dal/dal_host.h"

namespace dal_fake {

struct Posted {
    void* handle;
    std::string component;
    std::string sqlstate;
    std::string text;
};

using Row = std::vector<std::optional<std::string>>;

struct FakeIter;

struct FakeTarget {
    int index = 0;
    bool present = true;
    // Answers.
    int open_result = DAL_SUCCESS;
    int connect_result = DAL_SUCCESS;
    std::string connect_output;
    int catalog_result = DAL_SUCCESS;
    int transaction_result = DAL_SUCCESS;
    bool has_set_info = false;
    std::vector<std::string> tables;       // names held (no case)
    std::vector<Row> catalog_rows;         // rows of any catalog result
    std::vector<Row> query_rows;           // rows of any table scan
    // What happened.
    int opens = 0, closes = 0, connects = 0, disconnects = 0;
    int iterators_opened = 0, iterators_closed = 0, resets = 0;
    int fetches = 0, get_datas = 0, start_queries = 0, transactions = 0;
    long set_info_value = -1;
    DalAttrList received;  // the attribute list handed to Connect
    std::string last_catalog;
    bool last_catalog_null = false;
    std::deque<FakeIter> iters;
};

struct FakeIter {
    FakeTarget* target;
    const std::vector<Row>* rows = nullptr;
    int row = -1;
    size_t long_offset = 0;  // piecewise reads of the current column
    int long_column = 0;
};

// Installs the fake host and three fake targets; restores on destruction.
class FakeDal {
public:
    FakeDal();
    ~FakeDal();
    FakeTarget& target(int i) { return targets_[i]; }
    std::vector<Posted>& posted() { return posted_; }
    DalAttrList& attrs() { return attrs_; }
    // Deadline check answer.
    int timed_out = 0;
    // Long-value capture.
    std::string long_data;
    int long_isnull = -1;
    int long_mode = -1;
    int long_column = 0;

    static FakeDal* current;
    FakeTarget targets_[3];
    std::vector<Posted> posted_;
    DalAttrList attrs_;
    DalOps ops_[3];
    DalHost host_;
    const DalHost* previous_;
};

}  // namespace dal_fake
