// Fake sources for the data access layer's tests.
//
// Each of the three targets is a FakeSource over a FakeTarget record: a few
// named tables, the rows of its catalog results and its scans, and switches
// for its answers; the record counts what the layer asked. A RecordingSink
// keeps every diagnostic posted, with the sink it was posted on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dal/dal.h"
#include "support/connstr.h"

namespace dal_fake {

struct Posted {
    const DiagSink* sink;
    std::string component;
    std::string sqlstate;
    std::string text;
};

// A caller's sink (a statement's or a connection's) that records.
class RecordingSink : public DiagSink {
  public:
    explicit RecordingSink(std::vector<Posted>& into) : into_(into) {}
    void post(const char* component, int, const char* sqlstate, const char* text) override {
        into_.push_back(
            {this, component ? component : "", sqlstate ? sqlstate : "", text ? text : ""});
    }
    bool deadline_passed() override { return timed_out; }
    bool metadata_id() const override { return true; }
    bool timed_out = false;

  private:
    std::vector<Posted>& into_;
};

using Row = std::vector<std::optional<std::string>>;

struct FakeTarget {
    int index = 0;
    // Answers.
    bool open_fails = false;
    int connect_result = DAL_SUCCESS;
    std::string connect_output;
    int catalog_result = DAL_SUCCESS;
    int transaction_result = DAL_SUCCESS;
    std::vector<std::string> tables;  // names held (no case)
    std::vector<Row> catalog_rows;    // rows of any catalog result
    std::vector<Row> query_rows;      // rows of any table scan
    // What happened.
    int opens = 0, closes = 0, connects = 0, disconnects = 0;
    int iterators_opened = 0, iterators_closed = 0, resets = 0;
    int fetches = 0, get_datas = 0, start_queries = 0, transactions = 0;
    int odbc_version = -1;
    std::vector<std::pair<std::string, std::string>> received;  // the attributes handed to connect
    std::string last_catalog;
    bool last_catalog_null = false;

    const char* received_value(const char* key) const;
};

// The three targets and the factory that makes their sources.
class FakeTargets {
  public:
    FakeTargets();
    FakeTarget& target(int i) { return targets_[i]; }
    dal::DataAccess::SourceFactory factory();

  private:
    FakeTarget targets_[DAL_TARGET_COUNT];
};

// A connection's attribute list in a pool of its own.
class Attrs {
  public:
    Attrs();
    ~Attrs();
    Attrs(const Attrs&) = delete;
    Attrs& operator=(const Attrs&) = delete;
    void parse(const char* text);
    void set(const char* key, const char* value);
    const char* get(const char* key) const { return get_attribute_value(&cs_, key); }
    ConStr& con_str() { return cs_; }

  private:
    MemHandle pool_;
    ConStr cs_{};
};

}  // namespace dal_fake
