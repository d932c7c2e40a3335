// Validation against a small catalogue shaped like the Xero tables: each
// statement of validate/cases.txt either validates or gives its SQLSTATE and
// message; column binding and usage marks are checked directly.
#include "sql/validate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sql/types.h"
#include "support/strbuf.h"

namespace {

// Parses and validates SQL against a handful of in-memory tables, then examines the outcome, the
// bound parse tree and the execution records. TestCatalog answers the validator's questions about
// tables, columns and keys from the static list in tables(). Checked carries one statement text
// through parsing and validation and owns the pools that the results point into, so it must
// outlive any pointer taken from them. Its outcome() reduces a run to one line for comparison with
// a case file, and shape() does the same for an execution record. The later tests follow pointers
// between records and parse nodes directly.
struct TestColumn {
    const char* name;
    int type;
};

// The order of the columns matters: positions in this list become column ids, and the expected
// texts further down refer to them. Status is the sixth column of Invoices, for instance, so an
// update of it shows as 5.
struct TestTable {
    const char* name;
    int lower_mux;
    std::vector<TestColumn> columns;
};

// The list is a function-local static, built once even if two threads arrive together, and only
// read afterwards. That is why find_table can hand out pointers into it.
const std::vector<TestTable>& tables() {
    static const std::vector<TestTable> t = {
        {"Invoices",
         DAL_TARGET_BACKEND,
         {{"InvoiceID", SQL_VARCHAR},
          {"InvoiceNumber", SQL_VARCHAR},
          {"Total", SQL_NUMERIC},
          {"DueDate", SQL_TYPE_DATE},
          {"ContactID", SQL_VARCHAR},
          {"Status", SQL_VARCHAR}}},
        {"Contacts",
         DAL_TARGET_BACKEND,
         {{"ContactID", SQL_VARCHAR}, {"Name", SQL_VARCHAR}, {"Status", SQL_VARCHAR}}},
        {"LineItems",
         DAL_TARGET_BACKEND,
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

int table_info(const char* schema, const char* name, DALTABLEINFO* dti) {
    // A name with a schema is not found, whatever the table, because the test tables have none.
    const TestTable* t = schema ? nullptr : find_table(name);
    if (!t) return DAL_TABLE_NOT_FOUND;
    // The catalogue's own spelling is stored, whatever the statement wrote. column_info uses this
    // name to find the table again.
    snprintf(dti->name, sizeof dti->name, "%s", t->name);
    dti->column_count = static_cast<int>(t->columns.size());
    dti->lower_mux = t->lower_mux;
    // Journals is the one table without a key. The tests use it to see what a query looks like
    // when its rows cannot be identified by key.
    dti->pk_column_count = string_compare(t->name, "Journals") == 0 ? 0 : 1;
    return DAL_SUCCESS;
}

int column_info(DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) {
    // dti must have been filled by table_info, and count may not exceed its column_count, as
    // neither is checked again here.
    const TestTable* t = find_table(dti->name);
    for (int i = 0; i < count; i++) {
        snprintf(dci[i].name, sizeof dci[i].name, "%s", t->name);
        snprintf(dci[i].column, sizeof dci[i].column, "%s", t->columns[i].name);
        get_extended_type_info(&dci[i].data_type_info, t->columns[i].type);
        // Numeric columns get a precision of 12 and a scale of 2 in place of the type's defaults.
        if (t->columns[i].type == SQL_NUMERIC) {
            dci[i].data_type_info.precision = 12;
            dci[i].data_type_info.scale = 2;
        }
        // Ids in the catalogue start at 1, while the column_id that validation puts into a parse
        // node starts at 0. InvoiceNumber is 2 here and 1 there.
        dci[i].column_id = i + 1;
    }
    return DAL_SUCCESS;
}

// Every keyed table's key is its first column.
int pk_info(DALCOLUMNINFO* dci, int count, IndexDefinitions* keys) {
    for (int k = 0; k < count; k++) {
        snprintf(keys[k].column_name, sizeof keys[k].column_name, "%s", dci[0].column);
        // This is the same id that column_info gives to the first column.
        keys[k].column_id = 1;
    }
    return DAL_SUCCESS;
}

// The test tables as a catalogue; keyed_result replaces the key look-up's
// answer when set.
class TestCatalog : public ValidateCatalog {
  public:
    int get_table_info(const char*, int, const char*, int, const char* schema, int,
                       const char* name, int, DALTABLEINFO* dti) override {
        return table_info(schema, name, dti);
    }
    int get_column_info(DALTABLEINFO* dti, int count, DALCOLUMNINFO* dci) override {
        return column_info(dti, count, dci);
    }
    bool has_pk_info() const override { return true; }
    int get_pk_info(DALTABLEINFO*, DALCOLUMNINFO* dci, int count, IndexDefinitions* keys) override {
        // With an override set, keys is left unfilled and only the code is returned, which lets a
        // test play a source that fails.
        return pk_result ? *pk_result : pk_info(dci, count, keys);
    }
    std::optional<int> pk_result;
};

// One parse and validation with its own pools.
struct Checked {
    explicit Checked(std::string sql) : Checked(std::move(sql), default_catalog()) {}
    // The text is moved into a member because the parser is given a pointer to its buffer, which
    // thus lives as long as the tree.
    Checked(std::string sql, ValidateCatalog& catalog) : text(std::move(sql)) {
        // The root handle comes first, since both the diagnostics and the parser allocate from it.
        root = cv_mem_alloc_handle(nullptr);
        diag = CreateErrorHeader(root, nullptr);
        p = sql92_alloc_handle(root);
        parse_rc = sql92_parse(p, text.data(), 0, nullptr);
        // Validation needs a finished tree, so after a parse error it is skipped and rc keeps its
        // initial -2.
        if (parse_rc == SQL92_OK) rc = sql92_validate_parse(p, catalog, diag, 3, &result);
    }
    // One catalogue serves every Checked made without its own, including those on other threads.
    // Its pk_result must therefore stay unset; a test that wants a failing source makes a separate
    // TestCatalog.
    static ValidateCatalog& default_catalog() {
        static TestCatalog catalog;
        return catalog;
    }
    ~Checked() {
        // The parser and the diagnostics were allocated from root, so they are freed before it.
        sql92_free_handle(p);
        FreeErrorHeader(diag);
        cv_mem_release_handle(root);
    }
    // A copy would free the same handles a second time in its destructor.
    Checked(const Checked&) = delete;
    Checked& operator=(const Checked&) = delete;

    // "ok" or "SQLSTATE message" (the message without its fixed prefix).
    std::string outcome() const {
        // A parse error is reported from the parser, as validation has not run and so has put
        // nothing into diag.
        if (parse_rc != SQL92_OK) return std::string("parse error: ") + sql92_geterror(p);
        // Success with records left behind gets its own text, so a case expecting plain "ok" also
        // proves that no diagnostics were raised.
        if (rc == 0) return ErrorRecordCount(diag) ? "ok with diagnostics" : "ok";
        // Records are numbered from 1, so this is the first one.
        const ErrorRecord* r = GetErrorRecord(diag, 1);
        if (!r) return "failed without a diagnostic";
        std::string m = r->message;
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix. What remains reads like "S1000 General error error in DALGetPKInfo".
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

// The file is found as in the type tests: "validate" lies beside the golden directory, and
// CV_SOURCE_DIR, when set, names the source tree to use.
std::filesystem::path cases_file() {
    std::filesystem::path dir = CV_SQL_GOLDEN_DIR;
    if (const char* src = getenv("CV_SOURCE_DIR"))
        dir = std::filesystem::path(src) / "tests/unit/sql/golden";
    return dir.parent_path() / "validate" / "cases.txt";
}

TEST(Validation, CasesGiveTheirSqlstateAndMessage) {
    std::ifstream in(cases_file());
    ASSERT_TRUE(in.good()) << cases_file();
    std::string line;
    int n = 0, count = 0;
    while (std::getline(in, line)) {
        // n counts every line for the failure messages, while count below takes in only real
        // cases.
        n++;
        if (line.empty() || line[0] == '#') continue;
        auto arrow = line.find(" => ");
        ASSERT_NE(arrow, std::string::npos) << "cases.txt:" << n;
        // A case is cut at " => ", four characters long: the SQL stands before it and the expected
        // outcome after it.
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
        if (!line.empty() && line[0] != '#')
            statements.push_back(line.substr(0, line.find(" => ")));
    std::vector<std::string> expected;
    // The reference outcomes are computed on one thread before the others start. outcome() returns
    // a string of its own, so the temporary Checked may go at the end of the expression.
    for (const std::string& s : statements) expected.push_back(Checked(s).outcome());
    // A worker writes only to the vector it was given and reads the shared statements, so the test
    // itself needs no lock. Repeating the round gives the two threads more chances to overlap; the
    // outcomes of the last round are the ones compared.
    auto worker = [&](std::vector<std::string>* out) {
        for (int round = 0; round < 3; round++)
            for (size_t i = 0; i < statements.size(); i++)
                (*out)[i] = Checked(statements[i]).outcome();
    };
    // The vectors get their full size in advance because the workers assign by index.
    std::vector<std::string> a(statements.size()), b(statements.size());
    std::thread t1(worker, &a), t2(worker, &b);
    // Both threads must have ended before their vectors are read.
    t1.join();
    t2.join();
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

TEST(Validation, BindsColumnsAndMarksThoseUsed) {
    Checked c(
        "SELECT i.InvoiceNumber FROM Invoices i, Contacts c WHERE i.ContactID = c.ContactID AND "
        "EXISTS (SELECT 1 FROM LineItems l WHERE l.InvoiceID = i.InvoiceID)");
    ASSERT_EQ(c.outcome(), "ok");
    ASSERT_EQ(c.result.statements.size(), 1u);
    const ValidatedStatement& s = c.result.statements[0];
    EXPECT_TRUE(s.returns_result);
    EXPECT_EQ(s.dynamic_function_code, 85);
    // The list takes in the tables of subqueries as well: Invoices and Contacts from the outer
    // query and LineItems from the inner one.
    ASSERT_EQ(s.tables.size(), 3u);
    const ValidatedTable* inv = s.tables[0];
    EXPECT_STREQ(inv->info.name, "Invoices");
    std::map<std::string, int> used;
    for (int i = 0; i < inv->info.column_count; i++)
        used[inv->columns[i].column] = inv->columns[i].col_used;
    EXPECT_EQ(used["InvoiceNumber"], 1);
    EXPECT_EQ(used["ContactID"], 1);
    EXPECT_EQ(used["InvoiceID"], 1);  // from the correlated subquery
    // Total and Status belong to the table but are not mentioned in the statement, so they stay
    // unmarked.
    EXPECT_EQ(used["Total"], 0);
    EXPECT_EQ(used["Status"], 0);

    auto* stmt = static_cast<const SelectStmt*>(s.statement);
    auto* item = static_cast<SelectSublist*>(
        ListEnumerate(stmt->query_expression->qspec->prolog->select_list->list, 0));
    auto* col = reinterpret_cast<ColumnName*>(item->expr);
    // Invoices is the first table and InvoiceNumber its second column, which gives 0 and 1, both
    // counted from 0. A correlation_table of 0 means that the table belongs to the column's own
    // query.
    EXPECT_EQ(col->table_id, 0);
    EXPECT_EQ(col->column_id, 1);
    EXPECT_EQ(col->correlation_table, 0);
    EXPECT_STREQ(static_cast<DALCOLUMNINFO*>(col->dal_columninfo)->column, "InvoiceNumber");

    // i.InvoiceID inside the subquery lies one query outwards.
    auto* where = stmt->query_expression->qspec->prolog->where;
    // The root of the WHERE tree is the AND, with the join condition on its left and the EXISTS on
    // its right.
    auto* exists = reinterpret_cast<ExistsPredicate*>(where->rexpr);
    ASSERT_EQ(exists->type, T_ExistsPredicate);
    auto* inner = exists->sub_query->prolog->where;
    // In "l.InvoiceID = i.InvoiceID" the outer reference is the right operand.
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
    // Only a statement that writes is expected to name a target, so the pointer is checked before
    // its name is read.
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
    // The marker points at the very node it is compared with, here the column Total. The two
    // pointers have different types and are cast to void* to be compared.
    EXPECT_EQ(static_cast<void*>(marker->partner), static_cast<void*>(where->lexpr));
}

// ---- Execution records ----

std::string type_name(int t) {
    switch (t) {
        case SQL_VARCHAR:
            return "VARCHAR";
        case SQL_NUMERIC:
            return "NUMERIC";
        case SQL_INTEGER:
            return "INTEGER";
        case SQL_TYPE_DATE:
            return "DATE";
        case SQL_DOUBLE:
            return "DOUBLE";
        default:
            return std::to_string(t);
    }
}

// A compact description of an exec node: its kind, counts and the parts
// present, nested for the queries it holds.
std::string shape(const void* node) {
    std::ostringstream o;
    // The tag decides which record the untyped pointer is cast to, so it has to be read before
    // anything else.
    switch (nodeTag(node)) {
        case T_Exec_Select: {
            auto* ex = static_cast<const Exec_Select*>(node);
            o << "select t=" << ex->table_count << " c=" << ex->select_list_count << " (";
            for (int i = 0; i < ex->select_list_count; i++)
                o << (i ? "," : "") << type_name(ex->select_array[i].data_type);
            o << ")";
            // Optional parts are written only when present, which keeps the expected texts short.
            // A missing part is still checked, because an unexpected word would make the texts
            // differ.
            if (ex->query_spec->where) o << " where";
            if (ex->groupbycount) o << " group=" << ex->groupbycount;
            if (ex->having) o << " having";
            if (ex->order_by_list) o << " order=" << ListCount(ex->order_by_list);
            if (ex->distinct) o << " distinct";
            if (ex->max_rows) o << " top=" << ex->max_rows;
            if (ListCount(ex->set_value_list)) o << " agg=" << ListCount(ex->set_value_list);
            if (ListCount(ex->having_set_value_list))
                o << " hagg=" << ListCount(ex->having_set_value_list);
            if (ListCount(ex->parameter_list)) o << " params=" << ListCount(ex->parameter_list);
            if (ListCount(ex->like_list)) o << " like=" << ListCount(ex->like_list);
            if (ex->select_has_join) o << " join";
            if (ex->its_correlated) o << " correlated";
            if (ex->keysettable) o << " keyset";
            if (ex->updatable) o << " updatable";
            for (int i = 0; i < ex->table_count; i++)
                if (const Exec_Select* d = ex->table_array[i].sub_query_info)
                    o << " derived[" << shape(d) << "]";
            // Subqueries and derived tables are described by the same function and set in
            // brackets, so nesting in the text follows nesting in the records.
            for (ListCell* l = ListFirst(ex->sub_queries); l; l = ListNext(l))
                o << " sub[" << shape(ListData(l)) << "]";
            // The word between two queries comes from the left one's union_all. "A UNION ALL B
            // UNION C" thus reads "A union all B union C", with B and C reached by recursion.
            if (ex->next_union)
                o << (ex->union_all ? " union all " : " union ") << shape(ex->next_union);
            break;
        }
        case T_Exec_Insert: {
            auto* e = static_cast<const Exec_Insert*>(node);
            o << "insert " << e->table_info.name << " values=" << ListCount(e->value_list);
            for (ListCell* l = ListFirst(e->value_list); l; l = ListNext(l)) {
                auto* d = static_cast<const Exec_ColumnDef*>(ListData(l));
                // A value is shown as its column id and a suffix: "d" for DEFAULT, nothing for an
                // expression and "n" when there is neither. VALUES (DEFAULT, 'Acme', NULL) gives
                // "(0d,1,2n)", and an INSERT from a query gives "n" throughout, as its values come
                // from that query.
                o << (l == ListFirst(e->value_list) ? " (" : ",") << d->column_id
                  << (d->def  ? "d"
                      : d->ex ? ""
                              : "n");
                // The bracket closes at the last element, so an empty list prints no brackets at
                // all.
                if (!ListNext(l)) o << ")";
            }
            if (ListCount(e->parameter_list)) o << " params=" << ListCount(e->parameter_list);
            if (e->query_stmt) o << " query[" << shape(e->query_stmt) << "]";
            break;
        }
        case T_Exec_UpdateSer: {
            auto* e = static_cast<const Exec_UpdateSer*>(node);
            o << "update " << e->table_info.name << " values=" << ListCount(e->value_list);
            for (ListCell* l = ListFirst(e->value_list); l; l = ListNext(l)) {
                auto* d = static_cast<const Exec_ColumnDef*>(ListData(l));
                // The suffix "q" marks a column whose new value comes from a subquery.
                o << (l == ListFirst(e->value_list) ? " (" : ",") << d->column_id
                  << (d->query_ex ? "q" : "");
                if (!ListNext(l)) o << ")";
            }
            if (ListCount(e->parameter_list)) o << " params=" << ListCount(e->parameter_list);
            // "rows" is the query that selects the rows to change; a DELETE carries one in the
            // same way.
            o << " rows[" << shape(e->ex_select) << "]";
            break;
        }
        case T_Exec_DeleteSer: {
            auto* e = static_cast<const Exec_DeleteSer*>(node);
            o << "delete " << e->table_info.name;
            if (ListCount(e->parameter_list)) o << " params=" << ListCount(e->parameter_list);
            o << " rows[" << shape(e->ex_select) << "]";
            break;
        }
        case T_Exec_CreateTable: {
            auto* e = static_cast<const Exec_CreateTable*>(node);
            o << "create table " << e->table_info.name << " cols=" << ListCount(e->column_def);
            for (ListCell* l = ListFirst(e->primary_keys); l; l = ListNext(l))
                o << " key=" << static_cast<const Exec_ColumnDefinition*>(ListData(l))->column_name;
            if (ListCount(e->table_constraint))
                o << " constraints=" << ListCount(e->table_constraint);
            break;
        }
        case T_Exec_DropTable:
            o << "drop table " << static_cast<const Exec_DropTable*>(node)->table_info.name;
            break;
        case T_Exec_CreateIndex: {
            auto* e = static_cast<const Exec_CreateIndex*>(node);
            o << "create index " << e->index_name.name << " on " << e->table_info.name
              << " cols=" << ListCount(e->column_def) << (e->unique ? " unique" : "");
            break;
        }
        case T_Exec_DropIndex: {
            auto* e = static_cast<const Exec_DropIndex*>(node);
            o << "drop index " << e->index_info.name << " on " << e->table_info.name;
            break;
        }
        case T_Exec_AlterAdd: {
            auto* e = static_cast<const Exec_AlterAdd*>(node);
            o << "alter add " << e->table_info.name << " cols=" << ListCount(e->column_def);
            break;
        }
        case T_Exec_AlterDrop: {
            auto* e = static_cast<const Exec_AlterDrop*>(node);
            o << "alter drop " << e->table_info.name << " " << e->column_name << "="
              << e->column_id;
            break;
        }
        case T_Exec_Commit:
            o << "commit";
            break;
        case T_Exec_Rollback:
            o << "rollback";
            break;
        case T_Exec_CreateUser: {
            auto* e = static_cast<const Exec_CreateUser*>(node);
            // Only the presence of a password is shown, not its text.
            o << "create user " << e->user_name << (e->password ? " password" : "");
            break;
        }
        case T_Exec_DropUser:
            o << "drop user " << static_cast<const Exec_DropUser*>(node)->user_name;
            break;
        default:
            // An unhandled record prints its tag number, so the comparison fails with something to
            // look up.
            o << "tag " << nodeTag(node);
    }
    return o.str();
}

TEST(ExecRecords, EachStatementBuildsItsRecord) {
    struct Case {
        const char* sql;
        const char* shape;
    };
    // Several rules show in these texts. Ids follow the table's column order, so (Name, ContactID)
    // gives "(1,0)". A marker inside a subquery counts in the outer query's params too. The row
    // query of an UPDATE or DELETE selects all columns of the table, and for the UPDATE it also
    // lists the marker from SET. "keyset" is absent with DISTINCT, grouping, a join, a derived
    // table or a table without a key, but present for two tables separated by a comma.
    const Case cases[] = {
        {"SELECT * FROM Invoices",
         "select t=1 c=6 (VARCHAR,VARCHAR,NUMERIC,DATE,VARCHAR,VARCHAR) keyset"},
        {"SELECT InvoiceNumber, Total FROM Invoices WHERE Status = 'AUTHORISED' AND Total > ?",
         "select t=1 c=2 (VARCHAR,NUMERIC) where params=1 keyset"},
        {"SELECT c.*, i.Total FROM Invoices i, Contacts c WHERE i.ContactID = c.ContactID ORDER BY "
         "1, i.Total",
         "select t=2 c=4 (VARCHAR,VARCHAR,VARCHAR,NUMERIC) where order=2 keyset"},
        {"SELECT DISTINCT TOP 5 Status FROM Invoices", "select t=1 c=1 (VARCHAR) distinct top=5"},
        {"SELECT Status, SUM(Total), COUNT(*) FROM Invoices GROUP BY Status HAVING SUM(Total) > 10",
         "select t=1 c=3 (VARCHAR,NUMERIC,INTEGER) group=1 having agg=2 hagg=1"},
        {"SELECT Name FROM Contacts WHERE Name LIKE ?",
         "select t=1 c=1 (VARCHAR) where params=1 like=1 keyset"},
        {"SELECT InvoiceNumber FROM Invoices i WHERE EXISTS (SELECT 1 FROM LineItems l WHERE "
         "l.InvoiceID = "
         "i.InvoiceID AND l.Quantity > ?)",
         "select t=1 c=1 (VARCHAR) where params=1 keyset "
         "sub[select t=1 c=1 (INTEGER) where params=1 correlated keyset]"},
        {"SELECT Total FROM Invoices WHERE ContactID IN (SELECT ContactID FROM Contacts WHERE "
         "Status = 'ACTIVE')",
         "select t=1 c=1 (NUMERIC) where keyset sub[select t=1 c=1 (VARCHAR) where keyset]"},
        {"SELECT d.n FROM (SELECT Name n FROM Contacts) d",
         "select t=1 c=1 (VARCHAR) derived[select t=1 c=1 (VARCHAR) keyset]"},
        {"SELECT i.Total, l.Quantity FROM Invoices i LEFT OUTER JOIN LineItems l ON i.InvoiceID = "
         "l.InvoiceID",
         "select t=2 c=2 (NUMERIC,INTEGER) join"},
        {"SELECT InvoiceID FROM Invoices UNION ALL SELECT InvoiceID FROM LineItems UNION SELECT "
         "ContactID FROM "
         "Contacts ORDER BY 1",
         "select t=1 c=1 (VARCHAR) order=1 keyset union all select t=1 c=1 (VARCHAR) keyset union "
         "select t=1 c=1 (VARCHAR) keyset"},
        {"SELECT Amount FROM Journals", "select t=1 c=1 (NUMERIC)"},
        {"SELECT Total FROM Invoices FOR UPDATE OF Total",
         "select t=1 c=1 (NUMERIC) keyset updatable"},
        {"INSERT INTO Contacts (Name, ContactID) VALUES ('Acme', ?)",
         "insert Contacts values=2 (1,0) params=1"},
        {"INSERT INTO Contacts VALUES (DEFAULT, 'Acme', NULL)",
         "insert Contacts values=3 (0d,1,2n)"},
        {"INSERT INTO Contacts DEFAULT VALUES", "insert Contacts values=0"},
        {"INSERT INTO LineItems (InvoiceID, Description) SELECT InvoiceID, Status FROM Invoices "
         "WHERE Total > ?",
         "insert LineItems values=2 (0n,1n) params=1 query[select t=1 c=2 (VARCHAR,VARCHAR) where "
         "params=1 keyset]"},
        {"UPDATE Invoices SET Status = ?, Total = (SELECT SUM(Quantity) FROM LineItems l WHERE "
         "l.InvoiceID = "
         "Invoices.InvoiceID) WHERE DueDate < {d '2024-01-01'}",
         "update Invoices values=2 (5,2q) params=1 rows[select t=1 c=6 "
         "(VARCHAR,VARCHAR,NUMERIC,DATE,VARCHAR,VARCHAR) where params=1 keyset "
         "sub[select t=1 c=1 (INTEGER) where agg=1 correlated]]"},
        {"DELETE FROM Contacts WHERE Status = ?",
         "delete Contacts params=1 rows[select t=1 c=3 (VARCHAR,VARCHAR,VARCHAR) where params=1 "
         "keyset]"},
        {"DELETE FROM Contacts",
         "delete Contacts rows[select t=1 c=3 (VARCHAR,VARCHAR,VARCHAR) keyset]"},
        {"CREATE TABLE Things (Id INTEGER NOT NULL, Name VARCHAR(20), PRIMARY KEY (Id))",
         "create table THINGS cols=2 key=ID constraints=1"},
        {"DROP TABLE Contacts", "drop table Contacts"},
        {"CREATE UNIQUE INDEX ix ON Contacts (Name, Status DESC)",
         "create index IX on Contacts cols=2 unique"},
        {"DROP INDEX ix ON Contacts", "drop index IX on Contacts"},
        {"ALTER TABLE Contacts ADD Phone VARCHAR(20)", "alter add Contacts cols=1"},
        {"ALTER TABLE Contacts DROP Status", "alter drop Contacts Status=2"},
        {"COMMIT", "commit"},
        {"ROLLBACK", "rollback"},
        {"CREATE USER bob AUTHORIZATION pw", "create user BOB password"},
        {"DROP USER bob", "drop user BOB"},
    };
    for (const Case& k : cases) {
        Checked c(k.sql);
        // The outcome is asserted first because the records read below exist only after a
        // successful validation.
        ASSERT_EQ(c.outcome(), "ok") << k.sql;
        ASSERT_EQ(c.result.statements.size(), 1u);
        ASSERT_NE(c.result.exec_header, nullptr);
        EXPECT_EQ(c.result.exec_header->exec_count, 1);
        // The header's list and the validated statement must refer to the same node, not to two
        // equal ones.
        EXPECT_EQ(ListEnumerate(c.result.exec_header->exec_list, 0), c.result.statements[0].exec);
        EXPECT_EQ(shape(c.result.statements[0].exec), k.shape) << k.sql;
        EXPECT_EQ(c.result.result_count, c.result.statements[0].returns_result ? 1 : 0) << k.sql;
    }
}

TEST(ExecRecords, BatchListsOneNodePerStatementAndFailureListsNone) {
    Checked batch(
        "SELECT Name FROM Contacts; DELETE FROM Contacts WHERE Status = 'X'; SELECT Total FROM "
        "Invoices");
    ASSERT_EQ(batch.outcome(), "ok");
    const Exec_Header* h = batch.result.exec_header;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->type, T_Exec_Header);
    ASSERT_EQ(h->exec_count, 3);
    EXPECT_EQ(nodeTag(ListEnumerate(h->exec_list, 0)), T_Exec_Select);
    EXPECT_EQ(nodeTag(ListEnumerate(h->exec_list, 1)), T_Exec_DeleteSer);
    EXPECT_EQ(nodeTag(ListEnumerate(h->exec_list, 2)), T_Exec_Select);
    // Only the two SELECTs count, as a DELETE returns no result.
    EXPECT_EQ(batch.result.result_count, 2);
    EXPECT_EQ(h->list_iter, nullptr);  // the engine's to move

    // The first statement is valid on its own, yet the bad column in the second leaves the whole
    // batch without a header and with a result count of 0.
    Checked failed("SELECT Name FROM Contacts; SELECT Nosuch FROM Invoices");
    EXPECT_NE(failed.outcome(), "ok");
    EXPECT_EQ(failed.result.exec_header, nullptr);
    EXPECT_EQ(failed.result.result_count, 0);
}

TEST(ExecRecords, QueriesLinkTablesColumnsAndOuterQueries) {
    Checked c(
        "SELECT i.InvoiceNumber FROM Invoices i WHERE i.Total > 1 AND EXISTS "
        "(SELECT 1 FROM LineItems l WHERE l.InvoiceID = i.InvoiceID) ORDER BY i.DueDate");
    ASSERT_EQ(c.outcome(), "ok");
    auto* outer = static_cast<const Exec_Select*>(c.result.statements[0].exec);
    ASSERT_EQ(outer->table_count, 1);
    const Exec_TableRef& t = outer->table_array[0];
    EXPECT_EQ(t.type, T_Exec_TableRef);
    EXPECT_STREQ(t.dal_tableinfo.name, "Invoices");
    ASSERT_NE(t.table_reference_node, nullptr);
    // The alias was written as "i"; the parser keeps unquoted names in upper case, while the
    // catalogue's names keep their own spelling.
    EXPECT_STREQ(t.table_reference_node->correlation_name->value, "I");
    // InvoiceNumber (select list), Total (WHERE), DueDate (ORDER BY) and
    // InvoiceID (the subquery's outer reference) are fetched.
    std::vector<int> needed(t.column_needed, t.column_needed + t.dal_tableinfo.column_count);
    // The entries follow the order of the table's columns: the first four are needed, while
    // ContactID and Status are not.
    EXPECT_EQ(needed, (std::vector<int>{COLUMN_NEEDED, COLUMN_NEEDED, COLUMN_NEEDED, COLUMN_NEEDED,
                                        COLUMN_NOT_NEEDED, COLUMN_NOT_NEEDED}));
    EXPECT_EQ(outer->select_array[0].type, T_Exec_SelectRef);
    EXPECT_EQ(outer->select_array[0].data_type_set, 1);
    // The entry points to the item in the parse tree, so the two can be followed from either side
    // of this check.
    EXPECT_EQ(outer->select_array[0].select_sl,
              ListEnumerate(outer->query_spec->select_list->list, 0));
    EXPECT_EQ(outer->parent, nullptr);
    EXPECT_EQ(nodeTag(outer->select_stmt), T_SelectStmt);
    // The link runs both ways: the parsed query also knows the record built for it.
    EXPECT_EQ(outer->q_spec->ex_node, outer);

    ASSERT_EQ(ListCount(outer->sub_queries), 1);
    auto* sub = static_cast<const Exec_Select*>(ListEnumerate(outer->sub_queries, 0));
    EXPECT_EQ(sub->parent, outer);
    EXPECT_EQ(sub->its_correlated, 1);
    // A correlated subquery records which queries it depends on, here its direct parent.
    EXPECT_EQ(ListEnumerate(sub->correlating_queries, 0), outer);
    ASSERT_EQ(ListCount(sub->correlating_columns), 1);
    auto* cc = static_cast<const Correlating_Columns*>(ListEnumerate(sub->correlating_columns, 0));
    EXPECT_EQ(cc->type, T_Correlating_Columns);
    EXPECT_STREQ(cc->column->column_name->value, "INVOICEID");
    // A value of 1 means that the column's table lies one query outwards.
    EXPECT_EQ(cc->column->correlation_table, 1);
    // The outer reference is also a column of the query holding its table.
    bool listed = false;
    for (ListCell* l = ListFirst(outer->column_list); l; l = ListNext(l))
        listed |= ListData(l) == cc->column;
    EXPECT_TRUE(listed);
    // The same node heads the subquery's conditional columns, so the lists share one parse node
    // rather than holding copies.
    EXPECT_TRUE(ListFirst(sub->conditional_columns) &&
                ListData(ListFirst(sub->conditional_columns)) == cc->column);
}

TEST(ExecRecords, StarColumnsAndAggregatesCarryTheirParseNodes) {
    Checked c(
        "SELECT l.*, SUM(Quantity) FROM LineItems l GROUP BY InvoiceID, Description, Quantity");
    ASSERT_EQ(c.outcome(), "ok");
    auto* ex = static_cast<const Exec_Select*>(c.result.statements[0].exec);
    // The star expands to the three columns of LineItems, and SUM makes the fourth entry.
    ASSERT_EQ(ex->select_list_count, 4);
    // The columns of * get select-list entries bound to their columns.
    for (int i = 0; i < 3; i++) {
        auto* col = reinterpret_cast<const ColumnName*>(ex->select_array[i].select_sl->expr);
        ASSERT_EQ(col->type, T_ColumnName);
        EXPECT_EQ(col->column_id, i);
        EXPECT_EQ(col->table_id, 0);
        // Comparing addresses proves that the column is bound to the table's own description and
        // not to a copy.
        EXPECT_EQ(col->dal_columninfo, &ex->table_array[0].dal_columninfo[i]);
    }
    ASSERT_EQ(ListCount(ex->set_value_list), 1);
    auto* sv = static_cast<const SetValue*>(ListEnumerate(ex->set_value_list, 0));
    EXPECT_EQ(sv->type, T_SetValue);
    // The aggregate's record and its function node must point at each other.
    EXPECT_EQ(sv->function_node->set_value, sv);
    EXPECT_EQ(ex->groupbycount, 3);
    EXPECT_GT(ex->groupby_info[1].size, 0);
}

TEST(ExecRecords, JoinedTableGetsItsJoinRecord) {
    Checked c(
        "SELECT i.Total FROM Invoices i RIGHT OUTER JOIN LineItems l ON i.InvoiceID = l.InvoiceID");
    ASSERT_EQ(c.outcome(), "ok");
    auto* ex = static_cast<const Exec_Select*>(c.result.statements[0].exec);
    EXPECT_EQ(ex->select_has_join, 1);
    // Both tables have keys, so it is the outer join that rules out a keyset here.
    EXPECT_EQ(ex->keysettable, 0);
    // The FROM list has a single entry, which holds the whole join; the two tables hang below it.
    auto* from =
        static_cast<const TableReference*>(ListEnumerate(ex->query_spec->table_list->list, 0));
    auto* join = static_cast<const QualifiedJoin*>(from->joined_table);
    auto* ej = static_cast<const Exec_Joined*>(join->exec_joined);
    ASSERT_NE(ej, nullptr);
    EXPECT_EQ(ej->type, T_Exec_Joined);
    // The direction is kept as written: a RIGHT join is not turned into a LEFT one with its tables
    // swapped.
    EXPECT_EQ(ej->left_right, SQL_JOIN_RIGHT);
    EXPECT_EQ(ej->inner_outer, SQL_JOIN_OUTER);
    // The join record borrows the ON condition from the parse tree, so that tree has to live as
    // long as the record.
    EXPECT_EQ(ej->joining_expression, join->search_condition);
    EXPECT_EQ(ej->exec_select, ex);
    EXPECT_EQ(ej->current_second_count, -1);
}

TEST(ExecRecords, SingleTableQueriesGetTheirKeyColumns) {
    Checked one("SELECT Name FROM Contacts WHERE EXISTS (SELECT 1 FROM Journals)");
    ASSERT_EQ(one.outcome(), "ok");
    auto* ex = static_cast<const Exec_Select*>(one.result.statements[0].exec);
    ASSERT_NE(ex->table_array[0].pk_columns, nullptr);
    // This is the id that pk_info supplied, counted from 1, unlike the column_id in parse nodes.
    EXPECT_EQ(ex->table_array[0].pk_columns[0], 1);
    // Journals has no key.
    auto* sub = static_cast<const Exec_Select*>(ListEnumerate(ex->sub_queries, 0));
    EXPECT_EQ(sub->table_array[0].pk_columns, nullptr);
    EXPECT_EQ(sub->keysettable, 0);

    // Both tables have a key, but with two tables in the query the key columns are not filled in.
    Checked two("SELECT Name FROM Contacts, Invoices");
    ASSERT_EQ(two.outcome(), "ok");
    ex = static_cast<const Exec_Select*>(two.result.statements[0].exec);
    EXPECT_EQ(ex->table_array[0].pk_columns, nullptr);

    // A source that cannot give the key it announced fails the statement.
    TestCatalog broken;
    broken.pk_result = DAL_ERROR;
    Checked failed("SELECT Name FROM Contacts", broken);
    EXPECT_EQ(failed.outcome(), "S1000 General error error in DALGetPKInfo");
}

}  // namespace
