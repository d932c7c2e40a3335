// Catalog results over a data access layer whose targets are small fakes:
// search patterns, ordering on the key columns, duplicate rows, type lists.
// Expected rows are written out by hand.
#include "engine/catalog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "dal/targets.h"
#include "support/connstr.h"

namespace {

using Row = std::vector<std::optional<std::string>>;

// A target whose table listing is a fixed list of rows (TABLE_CAT,
// TABLE_SCHEM, TABLE_NAME, TABLE_TYPE; REMARKS NULL).
class ListingCursor : public dal::Cursor {
  public:
    // The cursor borrows the row list through a reference member, so the ListingSource that opened
    // it has to outlive it.
    explicit ListingCursor(const std::vector<Row>& rows) : rows_(rows) {}
    // An ordinary table scan is refused, so the catalog listing started by tables() is the one way
    // to get rows out of this fake.
    int start_query(DALTABLEINFO&, DALCOLUMNINFO*, const int*, int, QueryQualifier**) override {
        return DAL_ERROR;
    }
    // The four filter arguments are ignored and the whole list is replayed. The filtering,
    // ordering and duplicate removal that the tests expect must therefore happen above this
    // cursor.
    int tables(dal::CatalogArg, dal::CatalogArg, dal::CatalogArg, dal::CatalogArg) override {
        pos_ = 0;
        listing_ = true;
        return DAL_SUCCESS;
    }
    // After a successful fetch pos_ is one past the current row: the first fetch moves it from 0
    // to 1, and get_data then reads rows_[0]. Without a listing in progress there is no data.
    int fetch() override {
        if (!listing_ || pos_ >= rows_.size()) return DAL_NO_DATA;
        ++pos_;
        return DAL_SUCCESS;
    }
    // Columns count from 1 and need a successful fetch first, because pos_ - 1 would wrap around
    // at 0. A column beyond the row's end stays NULL, which is how REMARKS, column 5 of a
    // four-element row, gets its NULL.
    int get_data(int col, Value& out) override {
        set_value_to_null(&out);
        const Row& r = rows_[pos_ - 1];
        if (col <= static_cast<int>(r.size()) && r[size_t(col - 1)]) {
            EXPECT_EQ(set_value_to_string(&out, r[size_t(col - 1)]->c_str(), SQL_NTS), 0);
        }
        return DAL_SUCCESS;
    }
    int reset() override {
        listing_ = false;
        return DAL_SUCCESS;
    }

  private:
    const std::vector<Row>& rows_;
    size_t pos_ = 0;
    bool listing_ = false;
};

// Owns the rows that its cursors refer to. Each cursor keeps its own position, so several can read
// the same list independently.
class ListingSource : public dal::DataSource {
  public:
    explicit ListingSource(std::vector<Row> rows) : rows_(std::move(rows)) {}
    std::unique_ptr<dal::Cursor> open_cursor(DiagSink&) override {
        return std::make_unique<ListingCursor>(rows_);
    }

  private:
    std::vector<Row> rows_;
};

// Keeps each diagnostic as "SQLSTATE text", with empty strings for null pointers, so that a test
// can check that nothing was posted. The metadata flag switches name arguments from search
// patterns to identifiers.
class Sink : public DiagSink {
  public:
    void post(const char*, int, const char* sqlstate, const char* text) override {
        posted.push_back(std::string(sqlstate ? sqlstate : "") + " " + (text ? text : ""));
    }
    bool metadata_id() const override { return metadata; }
    std::vector<std::string> posted;
    bool metadata = false;
};

class CatalogQuery : public ::testing::Test {
  protected:
    void SetUp() override {
        pool = cv_mem_alloc_handle(nullptr);
        init_con_str(&attrs, pool);
        ASSERT_EQ(dal.connect(attrs, sink, SQL_OV_ODBC3), DAL_SUCCESS);
    }
    void TearDown() override {
        // The result was made from the connection and the pool, so it goes first. Left to the
        // fixture's destructor, it would still exist after the pool was released.
        result.reset();
        dal.disconnect();
        cv_mem_release_handle(pool);
    }

    // TABLE_NAME and TABLE_TYPE of the rows of SQLTables(names).
    std::vector<std::string> tables(std::optional<std::string> schema,
                                    std::optional<std::string> table,
                                    std::optional<std::string> types = std::nullopt) {
        engine::CatalogRequest r;
        r.function = engine::CatalogFunction::TABLES;
        // names[0], the catalog, stays unset in these tests. A nullopt stands for a NULL argument,
        // which is different from an empty string.
        r.names[1] = std::move(schema);
        r.names[2] = std::move(table);
        r.names[3] = std::move(types);
        EXPECT_EQ(engine::query_catalog(&dal, sink, pool, r, result), 0);
        std::vector<std::string> out;
        // A failed query is reported by EXPECT without leaving the helper, so the loop also checks
        // that there is a result.
        while (result && result->fetch() == 0) {
            const Value* n = result->value(3);
            const Value* t = result->value(4);
            out.push_back(std::string(n->x.sval, size_t(n->length)) + ":" +
                          std::string(t->x.sval, size_t(t->length)));
        }
        return out;
    }

    // Views target first, then the backend; both list overlapping rows out
    // of order.
    dal::DataAccess dal{[](int index, const char*) -> std::unique_ptr<dal::DataSource> {
        // The row C, S, alpha, TABLE is in both lists and is the one exact duplicate. "Alpha" in
        // schema T differs in schema and case, so it must survive as a row of its own.
        if (index == DAL_TARGET_VIEWS)
            return std::make_unique<ListingSource>(
                std::vector<Row>{{"C", "S", "Zeta", "VIEW"}, {"C", "S", "alpha", "TABLE"}});
        if (index == DAL_TARGET_BACKEND)
            return std::make_unique<ListingSource>(
                std::vector<Row>{{"C", "S", "Beta_1", "TABLE"},
                                 {"C", "S", "alpha", "TABLE"},
                                 {"C", "T", "Alpha", "TABLE"},
                                 {"C", "S", "Beta%", "VIEW"},
                                 {"C", "S", "Gamma", "SYSTEM TABLE"}});
        return std::make_unique<dal::EmptySource>();
    }};
    MemHandle pool = nullptr;
    ConStr attrs{};
    Sink sink;
    std::unique_ptr<engine::CatalogResult> result;
};

// Seven rows go in and six come out. SYSTEM TABLE sorts before TABLE and VIEW; within TABLE,
// schema S gives alpha and Beta_1 before schema T gives Alpha. A plain byte comparison would put
// Beta_1 ahead of alpha.
TEST_F(CatalogQuery, RowsOrderedByTypeThenNameWithoutDuplicates) {
    // TABLE_TYPE, TABLE_CAT, TABLE_SCHEM, TABLE_NAME; the two identical
    // "alpha" rows appear once; names compare without regard to case first.
    EXPECT_EQ(tables(std::nullopt, std::nullopt),
              (std::vector<std::string>{"Gamma:SYSTEM TABLE", "alpha:TABLE", "Beta_1:TABLE",
                                        "Alpha:TABLE", "Beta%:VIEW", "Zeta:VIEW"}));
}

TEST_F(CatalogQuery, PatternsEscapesAndTypeLists) {
    struct Case {
        std::optional<std::string> schema, table, types;
        std::vector<std::string> want;
    };
    // The doubled backslashes are single ones in the pattern, so "Beta\_%" asks for a real
    // underscore and finds Beta_1 but not Beta%. "beta_" spans five characters, so it finds Beta%
    // and not the six-character Beta_1. An empty table name filters nothing, and a type list may
    // mix quoted and bare entries.
    const Case cases[] = {
        {std::nullopt, "A%", std::nullopt, {"alpha:TABLE", "Alpha:TABLE"}},
        {"s",
         "%",
         std::nullopt,
         {"Gamma:SYSTEM TABLE", "alpha:TABLE", "Beta_1:TABLE", "Beta%:VIEW", "Zeta:VIEW"}},
        {std::nullopt, "Beta_1", std::nullopt, {"Beta_1:TABLE"}},
        {std::nullopt, "Beta\\_%", std::nullopt, {"Beta_1:TABLE"}},
        {std::nullopt, "Beta\\%", std::nullopt, {"Beta%:VIEW"}},
        {std::nullopt, "beta_", std::nullopt, {"Beta%:VIEW"}},
        {std::nullopt, "_eta%", std::nullopt, {"Beta_1:TABLE", "Beta%:VIEW", "Zeta:VIEW"}},
        {std::nullopt,
         "%a",
         std::nullopt,
         {"Gamma:SYSTEM TABLE", "alpha:TABLE", "Alpha:TABLE", "Zeta:VIEW"}},
        {std::nullopt,
         "",
         std::nullopt,
         {"Gamma:SYSTEM TABLE", "alpha:TABLE", "Beta_1:TABLE", "Alpha:TABLE", "Beta%:VIEW",
          "Zeta:VIEW"}},
        {std::nullopt,
         "%",
         "'VIEW', TABLE",
         {"alpha:TABLE", "Beta_1:TABLE", "Alpha:TABLE", "Beta%:VIEW", "Zeta:VIEW"}},
        {std::nullopt, "%", "SYSTEM TABLE", {"Gamma:SYSTEM TABLE"}},
        {std::nullopt, "Nothing%", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.schema ? *c.schema : "(null)") + " " + (c.table ? *c.table : "(null)"));
        EXPECT_EQ(tables(c.schema, c.table, c.types), c.want);
    }
}

// With the metadata flag on, "A%" is a name that no row has. Double quotes are stripped and the
// percent sign inside them is literal, while the bare "ALPHA  " loses its trailing blanks and
// matches both alpha and Alpha.
TEST_F(CatalogQuery, IdentifierArgumentsTakeNoWildcards) {
    sink.metadata = true;
    EXPECT_EQ(tables(std::nullopt, "A%"), std::vector<std::string>{});
    EXPECT_EQ(tables(std::nullopt, "\"Beta%\""), std::vector<std::string>{"Beta%:VIEW"});
    EXPECT_EQ(tables(std::nullopt, "ALPHA  "),
              (std::vector<std::string>{"alpha:TABLE", "Alpha:TABLE"}));
    // A name that matches nothing is an empty result, not a diagnostic.
    EXPECT_TRUE(sink.posted.empty());
}

// Calls the matcher directly. "banana" has three a's, so "%a%a%" matches and "%a%a%a%a%", which
// needs four, does not. An empty pattern matches just empty text here, whereas an empty table name
// in the query tests above returns every row.
TEST(CatalogPattern, MatchesLikeOdbcSearchPatterns) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"%", "", true},           {"%", "abc", true},
        {"_", "", false},          {"_", "a", true},
        {"a%", "ABC", true},       {"%c", "abC", true},
        {"a_c", "abc", true},      {"a_c", "ac", false},
        {"a\\_c", "abc", false},   {"a\\_c", "a_c", true},
        {"a\\%", "a%", true},      {"a\\%", "ab", false},
        {"%b%", "abc", true},      {"%x%", "abc", false},
        {"abc", "abcd", false},    {"", "", true},
        {"", "a", false},          {"a%%c", "ac", true},
        {"%a%a%", "banana", true}, {"%a%a%a%a%", "banana", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::catalog_pattern_match(c.pattern, c.text), c.match)
            << c.pattern << " ~ " << c.text;
}

}  // namespace
