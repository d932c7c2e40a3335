/*
 * A factory builds a source for a target index and the source builds cursors, and both keep a
 * reference to the same FakeTarget. A test therefore sets answers in that record before a call and
 * reads its counters after it, even once the source or cursor is gone. A cursor has rows only
 * after start_query or a catalog call picks a row set; fetch then steps through it and get_data
 * reads the current row. The FakeTargets object must outlive every source and cursor made from it.
 */
#include "dal_fake.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "support/list.h"

namespace dal_fake {

namespace {

class FakeCursor : public dal::Cursor {
  public:
    explicit FakeCursor(FakeTarget& t) : t_(t) { ++t_.iterators_opened; }
    ~FakeCursor() override { ++t_.iterators_closed; }

    int start_query(DALTABLEINFO&, DALCOLUMNINFO*, const int*, int, QueryQualifier**) override {
        ++t_.start_queries;
        // Points at the record's rows without copying them, so a test must not change them in the
        // middle of a scan.
        rows_ = &t_.query_rows;
        row_ = -1;
        return DAL_SUCCESS;
    }
    int fetch() override {
        ++t_.fetches;
        // With one row, the first fetch compares 0 with 1 and moves to row 0; the second compares
        // 1 with 1 and ends. row_ then stays on the last row, so get_data here would still answer
        // after the end.
        if (!rows_ || size_t(row_ + 1) >= rows_->size()) return DAL_NO_DATA;
        ++row_;
        return DAL_SUCCESS;
    }
    int get_data(int col, Value& out) override {
        ++t_.get_datas;
        if (!rows_ || row_ < 0 || size_t(row_) >= rows_->size()) return DAL_ERROR;
        const Row& r = (*rows_)[size_t(row_)];
        // Columns count from 1, so column 0 is refused and column 1 reads r[0].
        if (col < 1 || size_t(col) > r.size()) return DAL_ERROR;
        const auto& v = r[size_t(col - 1)];
        if (!v) {
            set_value_to_null(&out);
        } else if (set_value_to_string(&out, v->c_str(), int(v->size())) != 0) {
            return DAL_ERROR;
        }
        return DAL_SUCCESS;
    }
    int reset() override {
        ++t_.resets;
        rows_ = nullptr;
        row_ = -1;
        return DAL_SUCCESS;
    }
    int tables(dal::CatalogArg c, dal::CatalogArg, dal::CatalogArg, dal::CatalogArg) override {
        return start_catalog(c);
    }
    int columns(dal::CatalogArg c, dal::CatalogArg, dal::CatalogArg, dal::CatalogArg) override {
        return start_catalog(c);
    }
    int statistics(dal::CatalogArg c, dal::CatalogArg, dal::CatalogArg, int, int) override {
        return start_catalog(c);
    }
    // Records the foreign-key catalog.
    int foreign_keys(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg, dal::CatalogArg c,
                     dal::CatalogArg, dal::CatalogArg) override {
        return start_catalog(c);
    }
    int drop_table(DALTABLEINFO&) override { return DAL_SUCCESS; }

  private:
    int start_catalog(dal::CatalogArg c) {
        // A null catalog and an empty one both leave last_catalog empty; this flag tells them
        // apart.
        t_.last_catalog_null = c.text == nullptr;
        t_.last_catalog =
            c.text ? std::string(c.text, c.length == SQL_NTS ? strlen(c.text) : size_t(c.length))
                   : "";
        // The rows are set even when catalog_result is an error, so a test can show that the layer
        // skips them.
        rows_ = &t_.catalog_rows;
        row_ = -1;
        return t_.catalog_result;
    }

    FakeTarget& t_;
    const std::vector<Row>* rows_ = nullptr;
    int row_ = -1;
};

class FakeSource : public dal::DataSource {
  public:
    explicit FakeSource(FakeTarget& t) : t_(t) { ++t_.opens; }
    ~FakeSource() override { ++t_.closes; }

    int connect(const ConStr& attrs, DiagSink&, char* out, int max_len) override {
        ++t_.connects;
        t_.received.clear();
        for (ListCell* c = ListFirst(attrs.list); c; c = ListNext(c)) {
            auto* a = static_cast<ConnAttr*>(ListData(c));
            t_.received.emplace_back(a->attribute, a->value);
        }
        // Writes up to max_len characters plus the NUL, so out needs max_len + 1 bytes.
        snprintf(out, size_t(max_len) + 1, "%s", t_.connect_output.c_str());
        return t_.connect_result;
    }
    int disconnect() override {
        ++t_.disconnects;
        return DAL_SUCCESS;
    }
    int get_info(dal::SourceInfo& info) override {
        info.out_of_order_get_data = true;
        return DAL_SUCCESS;
    }
    void set_odbc_version(int version) override { t_.odbc_version = version; }
    int get_table_info(DiagSink&, const dal::TableName& name, BKETABLEINFO& dti) override {
        for (const auto& n : t_.tables) {
            if (strcasecmp(n.c_str(), name.name) == 0) {
                snprintf(dti.name, sizeof dti.name, "%s", n.c_str());
                dti.column_count = 2;
                return DAL_SUCCESS;
            }
        }
        return DAL_TABLE_NOT_FOUND;
    }
    int get_column_info(DiagSink&, const dal::TableName&, int size, DALCOLUMNINFO* dci,
                        BKETABLEINFO&) override {
        for (int i = 0; i < size; ++i) {
            dci[i].column_id = i + 1;
            // The layer has to replace both of these values; the table resolution test expects
            // lower_mux 2 and col_used 0 afterwards.
            dci[i].lower_mux = 77;
            dci[i].col_used = 9;
        }
        return DAL_SUCCESS;
    }
    std::unique_ptr<dal::Cursor> open_cursor(DiagSink&) override {
        return std::make_unique<FakeCursor>(t_);
    }
    int start_transaction(DiagSink&) override {
        ++t_.transactions;
        return t_.transaction_result;
    }
    int end_transaction(DiagSink&, int) override {
        // Starts and ends share one counter, so a completed transaction adds 2.
        ++t_.transactions;
        return t_.transaction_result;
    }

  private:
    FakeTarget& t_;
};

}  // namespace

// Compares keys without case and returns the first match; the pointer lasts until the next connect
// clears the list.
const char* FakeTarget::received_value(const char* key) const {
    for (const auto& [k, v] : received) {
        if (strcasecmp(k.c_str(), key) == 0) return v.c_str();
    }
    return nullptr;
}

FakeTargets::FakeTargets() {
    for (int i = 0; i < DAL_TARGET_COUNT; ++i) targets_[i].index = i;
}

dal::DataAccess::SourceFactory FakeTargets::factory() {
    return [this](int i, const char*) -> std::unique_ptr<dal::DataSource> {
        FakeTarget& t = targets_[i];
        // Returns before a source exists, so neither opens nor closes changes for this target.
        if (t.open_fails) return nullptr;
        return std::make_unique<FakeSource>(t);
    };
}

Attrs::Attrs() : pool_(cv_mem_alloc_handle(nullptr)) {
    if (!pool_) throw std::bad_alloc();
    init_con_str(&cs_, pool_);
}

Attrs::~Attrs() {
    cv_mem_release_handle(pool_);
}

void Attrs::parse(const char* text) {
    // Parsing again adds to the same list, so keys from an earlier call stay available.
    if (parse_connection_string(&cs_, pool_, text, SQL_NTS, CONSTR_LAST_WINS) != 0) {
        throw std::runtime_error(std::string("bad connection string ") + text);
    }
}

void Attrs::set(const char* key, const char* value) {
    if (modify_connection_string(&cs_, key, value) != 0) throw std::bad_alloc();
}

}  // namespace dal_fake
