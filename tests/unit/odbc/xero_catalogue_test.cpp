// Validation against the real Xero table catalogue, reached through a
// connection to the sandbox: the driver's own entry points (no driver
// manager) connect, and the connection's data access layer answers the
// validator's table and column look-ups, posting on the statement. Each statement of
// validate/xero_cases.txt validates or gives its SQLSTATE and message.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "odbc/dal_calls.h"
#include "odbc/handles.h"
#include "sandbox_fixture.h"
#include "sql/validate.h"

namespace {

// The function-local static is built on the first call and reused by each later one, so all tests
// of the program share one sandbox process and whatever state it has gathered.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

class XeroCatalogue : public ::testing::Test {
  protected:
    // The steps depend on each other: environment, version, connection handle, connect, statement.
    // A failed assertion returns at once and leaves the later handles null; GoogleTest then skips
    // the test body but still runs TearDown.
    void SetUp() override {
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_SUCCESS);
        // ODBC wants the version set before a connection handle is allocated. The number itself
        // travels in the pointer argument, so nothing is dereferenced.
        ASSERT_EQ(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
        const SandboxProcess& sb = sandbox();
        // A local, writable copy, because SQLDriverConnect takes a non-const SQLCHAR*.
        std::string text = sb.connection_text();
        SQLCHAR out[2048];
        SQLSMALLINT out_len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                        SQL_NTS, out, sizeof out, &out_len, SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc_);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_SUCCESS);
    }

    void TearDown() override {
        // Children go before parents: statement, connection, environment. The disconnect comes
        // before the connection handle is freed, and is also tried when connecting failed, its
        // result being ignored.
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        if (dbc_) {
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
        if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    // Reads record 1 only. The state buffer holds five characters and a terminator. Any return
    // other than SQL_SUCCESS, such as no record at all, gives "none".
    static std::string first_diag(SQLSMALLINT type, SQLHANDLE h) {
        SQLCHAR state[6] = {0};
        SQLCHAR text[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len) != SQL_SUCCESS)
            return "none";
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
    }

    // "ok", "parse error: ..." or "SQLSTATE message".
    std::string validate(std::string sql) {
        // The cast works because no driver manager stands between: the handle is the driver's own
        // Handle_Stmt.
        auto* stmt = static_cast<Handle_Stmt*>(stmt_);
        // One statement serves every case of the file, so its error header is set up again before
        // each; record 1 is read below as this case's diagnostic.
        SetupErrorHeader(stmt->error_header, 0);
        MemHandle root = cv_mem_alloc_handle(nullptr);
        PARSEHANDLE p = sql92_alloc_handle(root);
        std::string outcome;
        // The parser edits the text in place, which is why sql is taken by value. Zero and null
        // mean that no view qualifiers are passed.
        if (sql92_parse(p, sql.data(), 0, nullptr) != SQL92_OK) {
            outcome = std::string("parse error: ") + sql92_geterror(p);
        } else {
            DalValidateCatalog catalog(*stmt->dbc->data_access, *stmt->diag);
            ValidateResult result;
            if (sql92_validate_parse(p, catalog, stmt->error_header, 3, &result) == 0) {
                outcome = "ok";
            } else if (const ErrorRecord* r = GetErrorRecord(stmt->error_header, 1)) {
                std::string m = r->message;
                // rfind at position 0 is a starts-with test, so the prefix is cut only from the
                // front and the case file lists messages without it.
                if (m.rfind(CV_DIAG_PREFIX, 0) == 0) m = m.substr(strlen(CV_DIAG_PREFIX));
                outcome = std::string(r->sqlstate) + " " + m;
            } else {
                outcome = "failed without a diagnostic";
            }
        }
        // The handle goes before the pool it was allocated from. The outcome is a string of its
        // own and outlives both.
        sql92_free_handle(p);
        cv_mem_release_handle(root);
        return outcome;
    }

    // Null until allocated, which is how TearDown knows what there is to free.
    SQLHENV env_ = SQL_NULL_HANDLE;
    SQLHDBC dbc_ = SQL_NULL_HANDLE;
    SQLHSTMT stmt_ = SQL_NULL_HANDLE;
};

TEST_F(XeroCatalogue, CasesGiveTheirSqlstateAndMessage) {
    std::filesystem::path dir = CV_SQL_GOLDEN_DIR;
    if (const char* src = getenv("CV_SOURCE_DIR"))
        dir = std::filesystem::path(src) / "tests/unit/sql/golden";
    // The cases lie beside the golden directory: "tests/unit/sql/golden" becomes
    // "tests/unit/sql/validate/xero_cases.txt".
    std::ifstream in(dir.parent_path() / "validate" / "xero_cases.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int n = 0, count = 0;
    while (std::getline(in, line)) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        // The first " => " splits the line, so a statement cannot contain one itself. "SELECT 1 =>
        // ok" validates "SELECT 1" and expects "ok", the 4 skipping the separator.
        auto arrow = line.find(" => ");
        ASSERT_NE(arrow, std::string::npos) << "xero_cases.txt:" << n;
        EXPECT_EQ(validate(line.substr(0, arrow)), line.substr(arrow + 4))
            << "xero_cases.txt:" << n << ": " << line;
        count++;
    }
    // Without a minimum, a file emptied or commented out would pass.
    EXPECT_GT(count, 15);
}

// Through the statement handle: a batch over the real catalogue leaves its
// execution records on the statement.
TEST_F(XeroCatalogue, StatementGetsItsExecutionRecords) {
    auto* stmt = static_cast<Handle_Stmt*>(stmt_);
    SetupErrorHeader(stmt->error_header, 0);
    PARSEHANDLE p = sql92_alloc_handle(stmt->root_mem_handle);
    std::string sql =
        "SELECT InvoiceNumber, Total FROM Invoices WHERE Status = 'AUTHORISED' ORDER BY 1; "
        "UPDATE Contacts SET Name = ? WHERE ContactID = 'abc'";
    ASSERT_EQ(sql92_parse(p, sql.data(), 0, nullptr), SQL92_OK);
    // sql92_validate_statement gets only the statement, so the parse handle is lent to it through
    // this field.
    stmt->parsehandle = p;
    ValidateResult result;
    int rc = sql92_validate_statement(stmt, &result);
    // The results are copied out and both fields cleared before the first assertion on them, so
    // TearDown frees a statement that no longer points at them, however the test ends.
    auto* header = static_cast<const Exec_Header*>(stmt->exec_header);
    int result_count = stmt->result_count;
    stmt->parsehandle = nullptr;
    stmt->exec_header = nullptr;
    ASSERT_EQ(rc, 0) << first_diag(SQL_HANDLE_STMT, stmt_);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->exec_count, 2);
    EXPECT_EQ(result_count, 1);

    auto* q = static_cast<const Exec_Select*>(ListEnumerate(header->exec_list, 0));
    ASSERT_EQ(nodeTag(q), T_Exec_Select);
    ASSERT_EQ(q->table_count, 1);
    EXPECT_STREQ(q->table_array[0].dal_tableinfo.name, "Invoices");
    ASSERT_EQ(q->select_list_count, 2);
    EXPECT_EQ(q->select_array[0].data_type, SQL_VARCHAR);
    EXPECT_EQ(q->select_array[1].data_type, SQL_NUMERIC);
    EXPECT_EQ(ListCount(q->order_by_list), 1);
    int needed = 0;
    // Adds one per column marked as needed. Status counts although only WHERE uses it, while ORDER
    // BY 1 names a select-list position and adds nothing.
    for (int i = 0; i < q->table_array[0].dal_tableinfo.column_count; i++)
        needed += q->table_array[0].column_needed[i] == COLUMN_NEEDED;
    EXPECT_EQ(needed, 3);  // InvoiceNumber, Total, Status
    // The key, as the catalogue gives it (1-based column numbers).
    const int* pk = q->table_array[0].pk_columns;
    ASSERT_NE(pk, nullptr);
    // Guards the pk[0] - 1 index below: a zero would read before the array.
    ASSERT_GT(pk[0], 0);
    EXPECT_STREQ(q->table_array[0].dal_columninfo[pk[0] - 1].column, "InvoiceID");

    auto* u = static_cast<const Exec_UpdateSer*>(ListEnumerate(header->exec_list, 1));
    ASSERT_EQ(nodeTag(u), T_Exec_UpdateSer);
    EXPECT_STREQ(u->table_info.name, "Contacts");
    ASSERT_EQ(ListCount(u->value_list), 1);
    auto* d = static_cast<const Exec_ColumnDef*>(ListEnumerate(u->value_list, 0));
    EXPECT_STREQ(d->column_info->column, "Name");
    EXPECT_EQ(ListCount(u->parameter_list), 1);
    ASSERT_NE(u->ex_select, nullptr);
    // The update's own select spans every column of the table, not just the one being set.
    EXPECT_EQ(u->ex_select->select_list_count, u->table_info.column_count);
    sql92_free_handle(p);
}

}  // namespace
