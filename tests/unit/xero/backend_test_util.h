// Helpers of the backend's tests: a sink that records what is posted, and
// connection attributes built from key/value pairs.
#pragma once

#include <sql.h>

#include <string>
#include <utility>
#include <vector>

#include "support/connstr.h"
#include "support/diag_sink.h"
#include "support/mem.h"

struct Posted {
    std::string component;
    int native = 0;
    std::string sqlstate;
    std::string text;
};

class RecordingSink : public DiagSink {
  public:
    void post(const char* component, int native, const char* sqlstate, const char* text) override {
        posted.push_back(
            {component ? component : "", native, sqlstate ? sqlstate : "", text ? text : ""});
    }
    // The last text posted, or empty (for failure messages).
    std::string last() const { return posted.empty() ? std::string() : posted.back().text; }

    std::vector<Posted> posted;
};

// Connection attributes in a pool of their own.
class Attrs {
  public:
    Attrs() : pool_(cv_mem_alloc_handle(nullptr)) { init_con_str(&cs_, pool_); }
    explicit Attrs(const char* text) : Attrs() {
        if (parse_connection_string(&cs_, pool_, text, SQL_NTS, 0) != 0) ok_ = false;
    }
    ~Attrs() { cv_mem_release_handle(pool_); }
    Attrs(const Attrs&) = delete;
    Attrs& operator=(const Attrs&) = delete;

    void append(const std::string& key, const std::string& value) {
        if (append_pair(&cs_, key.c_str(), value.c_str()) != 0) ok_ = false;
    }
    const char* get(const char* key) const { return get_attribute_value(&cs_, key); }
    const ConStr& con_str() const { return cs_; }
    bool ok() const { return ok_; }

  private:
    MemHandle pool_;
    ConStr cs_{};
    bool ok_ = true;
};
