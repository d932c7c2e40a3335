// Validation against a small catalogue shaped like the Xero tables: each
// statement of validate/cases.txt either validates or gives its SQLSTATE and
// message; column binding and usage marks are checked directly.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sql/validate.h"
#include "sql/types.h"
#include "support/strbuf.h"

namespace {

struct TestColumn {
    const char* name;
    int type;
};

struct TestTable {
    const char* name;
    int lower_mux;
    std::vector<TestColumn> columns;
};

const std::vector<TestTable>& tables() {
    static const std::vector<TestTable> t = {
        {"Invoices", DAL_TARGET_BACKEND,
         {{"InvoiceID", SQL_VARCHAR}, {"InvoiceNumber", SQL_VARCHAR}, {"Total", SQL_NUMERIC},
          {"DueDate", SQL_TYPE_DATE}, {"ContactID", SQL_VARCHAR}, {"Status", SQL_VARCHAR}}},
        {"Contacts", DAL_TARGET_BACKEND, {{"ContactID", SQL_VARCHAR}, {"Name", SQL_VARCHAR}, {"Status", SQL_VARCHAR}}},
        {"LineItems", DAL_TARGET_BACKEND,
         {{"InvoiceID", SQL_VARCHAR}, {"Description", SQL_VARCHAR}, {"Quantity", SQL_INTEGER}}},
        {"Overdue", DAL_TARGET_VIEWS, {{"InvoiceID", SQL_VARCHAR}, {"Total", SQL_NUMERIC}}},
        {"Journals", DAL_TARGET_BACKEND, {{"JournalNumber", SQL_INTEGER}, {"Amount", SQL_NUMERIC}}},
    };
    return t;
}

const TestTable* find_table(const char* name) {
    for (const TestTable& t : tables())
        if (string_compare(t.name, name) == 0) return &t;
    return nullptr;
}

int table_info(const ValidateCatalog*, const char*, int, const char*, int, const char* schema, int, const char* name,
               int, DALTABLEINFO* dti) {
    const TestTable* t = schema ? nullptr : find_table(name);
    if (!t) return DAL_TABLE_NOT_FOUND;
    snprintf(dti->name, sizeof dti->name, "%s", t->name);
    dti->column_count = static_cast<int>(t->columns.size());
    dti->lower_mux = t->lower_mux;
    dti->pk_column_count = string_compare(t->name, "Journals") == 0 ? 0 : 1;
    return DAL_SUCCESS;
}

int column_info(const ValidateCatalog*, DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) {
    const TestTable* t = find_table(dti->name);
    for (int i = 0; i < count; i++) {
        snprintf(dci[i].name, sizeof dci[i].name, "%s", t->name);
        snprintf(dci[i].column, sizeof dci[i].column, "%s", t->columns[i].name);
        get_extended_type_info(&dci[i].data_type_info, t->columns[i].type);
        if (t->columns[i].type == SQL_NUMERIC) {
            dci[i].data_type_info.precision = 12;
            dci[i].data_type_info.scale = 2;
        }
        dci[i].column_id = i + 1;
    }
    return DAL_SUCCESS;
}

ValidateCatalog test_catalog() {
    ValidateCatalog c;
    c.get_table_info = table_info;
    c.get_column_info = column_info;
    return c;
}

// One parse and validation with its own pools.
struct Checked {
    explicit Checked(std::string sql) : text(std::move(sql)) {
        root = cv_mem_alloc_handle(nullptr);
        diag = CreateErrorHeader(root, nullptr);
        p = sql92_alloc_handle(root);
        parse_rc = sql92_parse(p, text.data(), 0, nullptr);
        if (parse_rc == SQL92_OK) rc = sql92_validate_parse(p, test_catalog(), diag, 3, &result);
    }
    ~Checked() {
        sql92_free_handle(p);
        FreeErrorHeader(diag);
        cv_mem_release_handle(root);
    }
    Checked(const Checked&) = delete;
    Checked& operator=(const Checked&) = delete;

    // "ok" or "SQLSTATE message" (the message without its fixed prefix).
    std::string outcome() const {
        if (parse_rc != SQL92_OK) return std::string("parse error: ") + sql92_geterror(p);
        if (rc == 0) return ErrorRecordCount(diag) ? "ok with diagnostics" : "ok";
        const ErrorRecord* r = GetErrorRecord(diag, 1);
        if (!r) return "failed without a diagnostic";
        std::string m = r->message;
        if (m.rfind(CV_DIAG_PREFIX, 0) == 0) m = m.substr(strlen(CV_DIAG_PREFIX));
        return std::string(r->sqlstate) + " " + m;
    }

    std::string text;
    MemHandle root;
    ErrorHeader* diag;
    PARSEHANDLE p;
    int parse_rc;
    int rc = -2;
    ValidateResult result;
};

std::filesystem::path cases_file() {
    std::filesystem::path dir = CV_SQL_GOLDEN_DIR;
    if (const char* src = getenv("CV_SOURCE_DIR")) dir = std::filesystem::path(src) / "tests/unit/sql/golden";
    return dir.parent_path() / "validate" / "cases.txt";
}

TEST(Validation, CasesGiveTheirSqlstateAndMessage) {
    std::ifstream in(cases_file());
    ASSERT_TRUE(in.good()) << cases_file();
    std::string line;
    int n = 0, count = 0;
    while (std::getline(in, line)) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        auto arrow = line.find(" => ");
        ASSERT_NE(arrow, std::string::npos) << "cases.txt:" << n;
        Checked c(line.substr(0, arrow));
        EXPECT_EQ(c.outcome(), line.substr(arrow + 4)) << "cases.txt:" << n << ": " << line;
        count++;
    }
    EXPECT_GT(count, 80);
}

// Validation keeps no shared state either: the cases validated on two
// threads at once give the same outcomes.
TEST(Validation, TwoThreadsAtOnceAgree) {
    std::ifstream in(cases_file());
    std::vector<std::string> statements;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') statements.push_back(line.substr(0, line.find(" => ")));
    std::vector<std::string> expected;
    for (const std::string& s : statements) expected.push_back(Checked(s).outcome());
    auto worker = [&](std::vector<std::string>* out) {
        for (int round = 0; round < 3; round++)
            for (size_t i = 0; i < statements.size(); i++) (*out)[i] = Checked(statements[i]).outcome();
    };
    std::vector<std::string> a(statements.size()), b(statements.size());
    std::thread t1(worker, &a), t2(worker, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

TEST(Validation, BindsColumnsAndMarksThoseUsed) {
    Checked c("SELECT i.InvoiceNumber FROM Invoices i, Contacts c WHERE i.ContactID = c.ContactID AND "
              "EXISTS (SELECT 1 FROM LineItems l WHERE l.InvoiceID = i.InvoiceID)");
    ASSERT_EQ(c.outcome(), "ok");
    ASSERT_EQ(c.result.statements.size(), 1u);
    const ValidatedStatement& s = c.result.statements[0];
    EXPECT_TRUE(s.returns_result);
    EXPECT_EQ(s.dynamic_function_code, 85);
    ASSERT_EQ(s.tables.size(), 3u);
    const ValidatedTable* inv = s.tables[0];
    EXPECT_STREQ(inv->info.name, "Invoices");
    std::map<std::string, int> used;
    for (int i = 0; i < inv->info.column_count; i++) used[inv->columns[i].column] = inv->columns[i].col_used;
    EXPECT_EQ(used["InvoiceNumber"], 1);
    EXPECT_EQ(used["ContactID"], 1);
    EXPECT_EQ(used["InvoiceID"], 1);  // from the correlated subquery
    EXPECT_EQ(used["Total"], 0);
    EXPECT_EQ(used["Status"], 0);

    auto* stmt = static_cast<const SelectStmt*>(s.statement);
    auto* item = static_cast<SelectSublist*>(ListEnumerate(stmt->query_expression->qspec->prolog->select_list->list, 0));
    auto* col = reinterpret_cast<ColumnName*>(item->expr);
    EXPECT_EQ(col->table_id, 0);
    EXPECT_EQ(col->column_id, 1);
    EXPECT_EQ(col->correlation_table, 0);
    EXPECT_STREQ(static_cast<DALCOLUMNINFO*>(col->dal_columninfo)->column, "InvoiceNumber");

    // i.InvoiceID inside the subquery lies one query outwards.
    auto* where = stmt->query_expression->qspec->prolog->where;
    auto* exists = reinterpret_cast<ExistsPredicate*>(where->rexpr);
    ASSERT_EQ(exists->type, T_ExistsPredicate);
    auto* inner = exists->sub_query->prolog->where;
    auto* outer_ref = reinterpret_cast<ColumnName*>(inner->rexpr);
    EXPECT_EQ(outer_ref->correlation_table, 1);
}

TEST(Validation, StarMarksEveryColumnAndWritesNameTheirTarget) {
    Checked star("SELECT * FROM Contacts");
    ASSERT_EQ(star.outcome(), "ok");
    const ValidatedTable* t = star.result.statements[0].tables[0];
    for (int i = 0; i < t->info.column_count; i++) EXPECT_EQ(t->columns[i].col_used, 1) << i;

    Checked upd("UPDATE Invoices SET Status = 'PAID' WHERE Total > 1");
    ASSERT_EQ(upd.outcome(), "ok");
    const ValidatedStatement& s = upd.result.statements[0];
    ASSERT_NE(s.target, nullptr);
    EXPECT_STREQ(s.target->info.name, "Invoices");
    EXPECT_TRUE(s.changes_state);
    EXPECT_FALSE(s.returns_result);
    EXPECT_FALSE(s.unified_data_layer);  // rows are changed one by one through the key
}

TEST(Validation, MarkerTakesTheTypeOfItsPartner) {
    Checked c("SELECT Total FROM Invoices WHERE Total > ?");
    ASSERT_EQ(c.outcome(), "ok");
    auto* stmt = static_cast<const SelectStmt*>(c.result.statements[0].statement);
    auto* where = stmt->query_expression->qspec->prolog->where;
    auto* marker = reinterpret_cast<Parameter*>(where->rexpr);
    ASSERT_EQ(marker->type, T_Parameter);
    EXPECT_EQ(static_cast<void*>(marker->partner), static_cast<void*>(where->lexpr));
}

}  // namespace
