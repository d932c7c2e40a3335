// Cursors through the unixODBC driver manager against the sandbox: static
// cursors scrolled in every direction over more rows than their record
// cache holds, their work files, row arrays with status arrays (row-wise
// and column-wise), SQLExtendedFetch, SQLSetPos, bookmarks, long values read
// with SQLGetData in small pieces, and the refusals of forward-only cursors.
// Expected rows come from the sandbox's raw replies, fetched over HTTPS by a
// small Python client beside the driver.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace {

// Built on the first call and shared by all tests here. The driver and the Python client below
// both talk to this one process, so the expected rows and the fetched rows come from the same
// data.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

// The result leads into s and is good just as long as s lives. A temporary argument lasts until
// the ODBC call it is written in has returned.
SQLCHAR* text_of(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// For attributes whose value is a number, the pointer argument carries the number itself.
SQLPOINTER as_value(SQLLEN n) {
    return reinterpret_cast<SQLPOINTER>(n);
}

// Fields of the records of a raw GET of the sandbox's API (path after
// "/api.xro/2.0/"), one vector per record in reply order: a small Python
// client exchanges a fresh refresh token and reads the XML itself.
std::vector<std::vector<std::string>> raw_records(const std::string& path,
                                                  const std::string& element,
                                                  const std::vector<std::string>& fields) {
    const SandboxProcess& sb = sandbox();
    // The process id keeps test programs that run at the same time from overwriting each other's
    // script.
    const std::string script_path =
        (std::filesystem::temp_directory_path() / ("cv-raw-" + std::to_string(getpid()) + ".py"))
            .string();
    FILE* f = std::fopen(script_path.c_str(), "w");
    if (!f) return {};
    // The script takes eight fixed arguments and then the field names. It writes one line per
    // record with tabs between the fields, and escapes backslash, newline and tab so that a value
    // cannot break the layout. A field is looked up among the record's direct children, and one
    // that is missing or empty becomes an empty string, so the two cannot be told apart
    // afterwards.
    std::fputs(R"PY(
import base64, http.client, json, ssl, sys, urllib.parse
import xml.etree.ElementTree as ET
port, ca, cid, secret, refresh, tenant, path, element = sys.argv[1:9]
fields = sys.argv[9:]
ctx = ssl.create_default_context(cafile=ca)
def call(method, url, body, headers):
    c = http.client.HTTPSConnection("127.0.0.1", int(port), context=ctx, timeout=60)
    c.request(method, url, body=body, headers=headers)
    r = c.getresponse()
    data = r.read()
    c.close()
    if r.status != 200:
        raise SystemExit("HTTP %d for %s" % (r.status, url))
    return data
basic = base64.b64encode(("%s:%s" % (cid, secret)).encode()).decode()
token = json.loads(call("POST", "/connect/token",
                        urllib.parse.urlencode({"grant_type": "refresh_token", "refresh_token": refresh}),
                        {"Authorization": "Basic " + basic,
                         "Content-Type": "application/x-www-form-urlencoded"}))["access_token"]
body = call("GET", "/api.xro/2.0/" + path, None,
            {"Authorization": "Bearer " + token, "xero-tenant-id": tenant, "Accept": "application/xml"})
out = sys.stdout.buffer
for rec in ET.fromstring(body).iter(element):
    vals = []
    for name in fields:
        node = rec.find(name)
        text = "" if node is None or node.text is None else node.text
        vals.append(text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t"))
    out.write(("\t".join(vals) + "\n").encode("utf-8"))
)PY",
               f);
    std::fclose(f);
    // LD_PRELOAD is removed so that a library preloaded into the test process is not loaded into
    // Python too. The single quotes keep the shell from acting on characters such as the ? in
    // "Journals?offset=500", so no argument may itself contain a single quote.
    std::string cmd = "env -u LD_PRELOAD /usr/bin/python3 " + script_path + " " +
                      std::to_string(sb.port) + " '" + sb.ca_file + "' '" + sb.client_id + "' '" +
                      sb.client_secret + "' '" + sb.new_refresh_token() + "' '" + sb.tenant_id +
                      "' '" + path + "' '" + element + "'";
    // The order given here is the order in each returned record, and callers index by it.
    for (const std::string& name : fields) cmd += " '" + name + "'";
    std::vector<std::vector<std::string>> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
    pclose(p);
    // Python reads the script by its path, so it is removed after pclose has waited for the
    // process to end.
    std::remove(script_path.c_str());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        // Starts with one empty field and each tab adds another, so empty values keep their place:
        // "A", tab, tab, "B" gives three fields with the middle one empty.
        std::vector<std::string> rec(1);
        for (size_t i = start; i < end; ++i) {
            char c = all[i];
            if (c == '\t') {
                rec.emplace_back();
            } else if (c == '\\' && i + 1 < end) {
                // Undoes the script's escapes pair by pair from the left. An escaped backslash
                // followed by the letter n therefore gives a backslash and an n, not a newline.
                char e = all[++i];
                rec.back() += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                rec.back() += c;
            }
        }
        out.push_back(rec);
        start = end + 1;
    }
    return out;
}

// Files this process holds open in dir, including unlinked ones, as
// (path as the kernel names it, mode bits).
std::vector<std::pair<std::string, unsigned>> open_files_in(const std::string& dir) {
    std::vector<std::pair<std::string, unsigned>> out;
    // Each entry of /proc/self/fd is a link to what a descriptor has open. This finds files whose
    // name is already gone, which listing the directory would miss.
    DIR* d = opendir("/proc/self/fd");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[4096];
        // readlink writes no terminator, so one byte is kept back for the one added below.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        // The slash is part of the prefix so that a directory whose name merely begins the same
        // way does not match.
        if (std::string(target).rfind(dir + "/", 0) != 0) continue;
        struct stat st {};
        // stat goes through the descriptor's link and so reaches the open file even after it was
        // unlinked. The path in target would no longer lead there.
        if (stat(link.c_str(), &st) != 0) continue;
        out.emplace_back(target, static_cast<unsigned>(st.st_mode & 0777));
    }
    closedir(d);
    return out;
}

// Counts names in the directory, so an unlinked file that is still open does not count here,
// though open_files_in lists it. The tests use the two together.
size_t entries_in(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// Passed to the driver as work_dir_size. It is kept small so that the sandbox's invoices overflow
// the record cache and the rest has to go to a work file.
constexpr int kCache = 4;

// The raw lists are loaded once for the suite, since each load starts a Python process, while
// handles and work directory are made anew for each test. Because the directory belongs to one
// test, the files found in it can be counted exactly.
class Cursor : public ::testing::Test {
  protected:
    // Runs once before the fixture's first test. The lists are shared by all its tests, so a test
    // must not change them.
    static void SetUpTestSuite() {
        // InvoiceNumber is unique per invoice in the sandbox's data.
        invoices = new std::vector<std::vector<std::string>>(
            raw_records("Invoices", "Invoice", {"InvoiceID", "InvoiceNumber", "Reference"}));
        items = new std::vector<std::vector<std::string>>(
            raw_records("Items", "Item", {"Code", "Description"}));
    }
    static void TearDownTestSuite() {
        delete invoices;
        delete items;
        invoices = items = nullptr;
    }

    void SetUp() override {
        const SandboxProcess& sb = sandbox();
        // More than twelve invoices are needed for the scrolling tests to go well past the cache.
        // It also stops the test when the raw request brought back nothing.
        ASSERT_GT(invoices->size(), static_cast<size_t>(3 * kCache));
        std::string tmpl = (std::filesystem::temp_directory_path() / "cv-workdir-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable, terminated copy
        // of the template.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        work_dir = buf.data();
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, as_value(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        // work_dir_path sends the driver's work files to this test's own directory, and
        // work_dir_size limits the cache to kCache rows.
        const std::string text = std::string("DRIVER={") + std::getenv("CV_DRIVER") + "};" +
                                 sb.connection_text() + "work_dir_path=" + work_dir +
                                 ";work_dir_size=" + std::to_string(kCache) + ";";
        SQLCHAR out[4096];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, text_of(text), SQL_NTS, out, sizeof out, &len,
                                        SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diag(SQL_HANDLE_DBC, dbc);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        // Comes after the connection has been closed, when the driver has no more use for the
        // directory.
        std::filesystem::remove_all(work_dir);
    }

    // Joins state and message into one string, "SSSSS message", from which state() cuts the first
    // five characters. Without a record the result is empty, and so is the state.
    static std::string diag(SQLSMALLINT type, SQLHANDLE h) {
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len)))
            return "";
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
    }
    std::string state() const { return diag(SQL_HANDLE_STMT, stmt).substr(0, 5); }
    std::string diag() const { return diag(SQL_HANDLE_STMT, stmt); }

    // Has to be called before exec, as the cursor type cannot be changed while a cursor is open.
    void use_static_cursor() {
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, as_value(SQL_CURSOR_STATIC), 0),
                  SQL_SUCCESS);
    }
    // Demands SQL_SUCCESS exactly, so an execution that warns fails here; tests that expect a
    // warning call SQLExecDirect themselves. A failed ASSERT ends just this helper, and the test
    // goes on with the failure recorded.
    void exec(const std::string& sql) {
        SQLRETURN rc = SQLExecDirect(stmt, text_of(sql), SQL_NTS);
        ASSERT_EQ(rc, SQL_SUCCESS) << diag();
    }
    std::string get_text(SQLUSMALLINT n) {
        // The value has to fit, since a cut one returns SQL_SUCCESS_WITH_INFO and fails the check.
        // To read the same column of a row again, the cursor must first be positioned again.
        char buf[8192];
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(stmt, n, SQL_C_CHAR, buf, sizeof buf, &ind);
        EXPECT_EQ(rc, SQL_SUCCESS) << diag();
        if (!SQL_SUCCEEDED(rc)) return "<error>";
        return ind == SQL_NULL_DATA ? "<null>" : std::string(buf);
    }
    // The invoice number of record r (1-based) in reply order.
    static std::string number(size_t r) { return (*invoices)[r - 1][1]; }

    static std::vector<std::vector<std::string>>* invoices;
    static std::vector<std::vector<std::string>>* items;
    std::string work_dir;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

std::vector<std::vector<std::string>>* Cursor::invoices = nullptr;
std::vector<std::vector<std::string>>* Cursor::items = nullptr;

// The cursor jumps around a result larger than its cache, with each row compared with the raw
// reply. After that the work file is examined, first while the cursor is open and then once it is
// closed.
TEST_F(Cursor, StaticCursorScrollsOverMoreRowsThanItsCacheAndItsWorkFileGoesWithIt) {
    const size_t n = invoices->size();
    use_static_cursor();
    exec("SELECT InvoiceNumber, InvoiceID FROM Invoices");
    // Nothing read yet: no work file.
    EXPECT_TRUE(open_files_in(work_dir).empty());

    struct Step {
        SQLSMALLINT orientation;
        SQLLEN offset;
        size_t expected;  // record number, 0 = no data
    };
    // Each step starts where the one before it ended. From record n - 1, moving by -(n - 4) leads
    // to 3. Going back from record 1 leaves the cursor before the start, so NEXT gives 1 again;
    // going to n + 1 leaves it after the end, so PRIOR gives n. ABSOLUTE 0 also means before the
    // start.
    const Step steps[] = {
        {SQL_FETCH_FIRST, 0, 1},
        {SQL_FETCH_LAST, 0, n},
        {SQL_FETCH_ABSOLUTE, 5, 5},
        {SQL_FETCH_PRIOR, 0, 4},
        {SQL_FETCH_NEXT, 0, 5},
        {SQL_FETCH_ABSOLUTE, -2, n - 1},
        {SQL_FETCH_RELATIVE, -(static_cast<SQLLEN>(n) - 4), 3},
        {SQL_FETCH_PRIOR, 0, 2},
        {SQL_FETCH_PRIOR, 0, 1},
        {SQL_FETCH_PRIOR, 0, 0},  // before the start
        {SQL_FETCH_NEXT, 0, 1},
        {SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(n) + 1, 0},  // after the end
        {SQL_FETCH_PRIOR, 0, n},
        {SQL_FETCH_ABSOLUTE, 0, 0},
        {SQL_FETCH_NEXT, 0, 1},
        {SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(n) / 2, n / 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.orientation) + " " + std::to_string(s.offset));
        SQLRETURN rc = SQLFetchScroll(stmt, s.orientation, s.offset);
        if (s.expected == 0) {
            EXPECT_EQ(rc, SQL_NO_DATA) << diag();
            continue;
        }
        ASSERT_EQ(rc, SQL_SUCCESS) << diag();
        EXPECT_EQ(get_text(1), number(s.expected));
        // The second column is compared as well, so a row put together from two records would be
        // noticed.
        EXPECT_EQ(get_text(2), (*invoices)[s.expected - 1][0]);
    }
    // More rows than the cache: one private work file, already unlinked.
    auto files = open_files_in(work_dir);
    ASSERT_EQ(files.size(), 1u);
    // The kernel adds "(deleted)" to the link of an open file whose name is gone. Such a file
    // disappears with its last descriptor, even when the process ends abnormally.
    EXPECT_NE(files[0].first.find("(deleted)"), std::string::npos) << files[0].first;
    // Read and write for the owner alone.
    EXPECT_EQ(files[0].second, 0600u);
    EXPECT_EQ(entries_in(work_dir), 0u);

    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    // Closing the cursor has to close the descriptor; as the name is already gone, that is what
    // gives the space back.
    EXPECT_TRUE(open_files_in(work_dir).empty());
    EXPECT_EQ(entries_in(work_dir), 0u);
}

TEST_F(Cursor, RowWiseRowArraysWithStatusArrayOnAStaticCursor) {
    const size_t n = invoices->size();
    // With row-wise binding the driver finds row r by adding r times the struct's size to the
    // addresses bound for row 0. Each buffer and its indicator therefore have to sit in the same
    // struct.
    struct Row {
        char number[64];
        SQLLEN number_ind;
        char id[40];
        SQLLEN id_ind;
    };
    constexpr SQLULEN kRows = 3;
    Row rows[kRows];
    SQLUSMALLINT status[kRows];
    SQLULEN fetched = 0;
    use_static_cursor();
    // A bind type other than SQL_BIND_BY_COLUMN is the step in bytes from one row to the next,
    // here the whole struct with its padding.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, as_value(sizeof(Row)), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(kRows), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindCol(stmt, 1, SQL_C_CHAR, rows[0].number, sizeof rows[0].number, &rows[0].number_ind),
        SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, rows[0].id, sizeof rows[0].id, &rows[0].id_ind),
              SQL_SUCCESS);
    exec("SELECT InvoiceNumber, InvoiceID FROM Invoices");

    // Fetches one rowset and expects count records starting at record first, with the remaining
    // places marked as having no row. The ASSERT inside ends just the lambda, not the test.
    auto check = [&](SQLSMALLINT orientation, SQLLEN offset, size_t first, size_t count) {
        SCOPED_TRACE(std::to_string(orientation) + " " + std::to_string(offset));
        // 0xEEEE is no row status, so an element the driver did not write is noticed.
        std::memset(status, 0xEE, sizeof status);
        ASSERT_EQ(SQLFetchScroll(stmt, orientation, offset), SQL_SUCCESS) << diag();
        EXPECT_EQ(fetched, count);
        for (size_t r = 0; r < kRows; ++r) {
            if (r < count) {
                EXPECT_EQ(status[r], SQL_ROW_SUCCESS);
                EXPECT_EQ(std::string(rows[r].number), number(first + r));
                EXPECT_EQ(rows[r].number_ind, static_cast<SQLLEN>(number(first + r).size()));
                EXPECT_EQ(std::string(rows[r].id), (*invoices)[first + r - 1][0]);
            } else {
                EXPECT_EQ(status[r], SQL_ROW_NOROW);
            }
        }
        // SQLGetData reads the first row of the rowset.
        EXPECT_EQ(get_text(1), number(first));
    };
    check(SQL_FETCH_NEXT, 0, 1, 3);
    check(SQL_FETCH_NEXT, 0, 4, 3);
    // The last full rowset is n - 2 to n. PRIOR then steps back by a whole rowset of three, to n -
    // 5.
    check(SQL_FETCH_LAST, 0, n - 2, 3);
    check(SQL_FETCH_PRIOR, 0, n - 5, 3);
    // Starting at n - 1, two records are left, so the third place has no row.
    check(SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(n) - 1, n - 1, 2);
    // Also puts the rowset back on records 1 to 3, which the SQLSetPos checks below count on.
    check(SQL_FETCH_FIRST, 0, 1, 3);

    // SQLSetPos: positioning leaves the buffers alone; refreshing one row
    // fills its place in them again.
    ASSERT_EQ(SQLSetPos(stmt, 3, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_SUCCESS) << diag();
    EXPECT_EQ(get_text(1), number(3));
    SQLULEN row_number = 0;
    ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_NUMBER, &row_number, 0, nullptr), SQL_SUCCESS);
    // The row number counts in the whole result, not in the rowset; the two agree here because the
    // rowset starts at record 1.
    EXPECT_EQ(row_number, 3u);
    // Overwrites the bound buffer so that the refresh has something to put right. Without it the
    // old value would pass the check whether or not the driver wrote.
    std::strcpy(rows[1].number, "scribbled");
    ASSERT_EQ(SQLSetPos(stmt, 2, SQL_REFRESH, SQL_LOCK_NO_CHANGE), SQL_SUCCESS) << diag();
    EXPECT_EQ(std::string(rows[1].number), number(2));
    // The refresh has also moved the current row to 2, which is the row SQLGetData now reads.
    EXPECT_EQ(get_text(1), number(2));
    // The rowset has three rows, so 4 is the first position outside it.
    EXPECT_EQ(SQLSetPos(stmt, 4, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
    EXPECT_EQ(state(), "HY109");
    // A read-only cursor changes nothing.
    EXPECT_EQ(SQLSetPos(stmt, 1, SQL_UPDATE, SQL_LOCK_NO_CHANGE), SQL_ERROR);
    EXPECT_EQ(state(), "HY092");
    EXPECT_EQ(SQLSetPos(stmt, 1, SQL_POSITION, SQL_LOCK_EXCLUSIVE), SQL_ERROR);
    EXPECT_EQ(state(), "HY092");
}

TEST_F(Cursor, ColumnWiseRowArraysOnAForwardOnlyCursorEndWithAPartialRowset) {
    const size_t n = invoices->size();
    constexpr SQLULEN kRows = 7;
    char numbers[kRows][64];
    SQLLEN ind[kRows];
    SQLUSMALLINT status[kRows];
    SQLULEN fetched = 0;
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(kRows), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    // The length of one element, 64, is also the step between rows in column-wise binding.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, numbers, sizeof numbers[0], ind), SQL_SUCCESS);
    exec("SELECT InvoiceNumber FROM Invoices");
    size_t seen = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(stmt)) == SQL_SUCCESS) {
        // Full rowsets until fewer than seven rows are left: 24 rows would come as 7, 7, 7 and 3.
        const size_t expected = std::min<size_t>(kRows, n - seen);
        ASSERT_EQ(fetched, expected);
        for (size_t r = 0; r < kRows; ++r) {
            if (r < expected) {
                EXPECT_EQ(status[r], SQL_ROW_SUCCESS);
                EXPECT_EQ(std::string(numbers[r]), number(seen + r + 1));
            } else {
                EXPECT_EQ(status[r], SQL_ROW_NOROW);
            }
        }
        seen += expected;
    }
    // The loop also ends on an error or a warning, so the code that ended it has to be checked.
    EXPECT_EQ(rc, SQL_NO_DATA) << diag();
    EXPECT_EQ(seen, n);
    // A forward-only cursor keeps no rows: no work file.
    EXPECT_TRUE(open_files_in(work_dir).empty());
}

TEST_F(Cursor, ExtendedFetchUsesTheRowsetSizeAndLeavesTheStatementAttributesAlone) {
    constexpr SQLULEN kRows = 5;
    char numbers[kRows][64];
    SQLLEN ind[kRows];
    // One element more than the rowset, set to 0x77 before the fetch; it must still hold that
    // afterwards, or the driver wrote past the rowset.
    SQLUSMALLINT status[kRows + 1];
    SQLULEN fetched = 0;
    // These two are registered with the statement and start with values the driver would not
    // write. SQLExtendedFetch reports through its own arguments, so both have to be unchanged
    // after it.
    SQLUSMALLINT stmt_status[1] = {0xAB};
    SQLULEN stmt_fetched = 99;
    use_static_cursor();
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, stmt_status, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &stmt_fetched, 0), SQL_SUCCESS);
    // SQL_ROWSET_SIZE belongs to SQLExtendedFetch, while SQLFetch and SQLFetchScroll go by
    // SQL_ATTR_ROW_ARRAY_SIZE. The latter is checked below to be still 1.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ROWSET_SIZE, as_value(kRows), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, numbers, sizeof numbers[0], ind), SQL_SUCCESS);
    exec("SELECT InvoiceNumber FROM Invoices");
    status[kRows] = 0x77;
    // Five rows from the third on: records 3 to 7.
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_ABSOLUTE, 3, &fetched, status), SQL_SUCCESS)
        << diag();
    EXPECT_EQ(fetched, kRows);
    for (size_t r = 0; r < kRows; ++r) {
        EXPECT_EQ(status[r], SQL_ROW_SUCCESS);
        EXPECT_EQ(std::string(numbers[r]), number(3 + r));
    }
    EXPECT_EQ(status[kRows], 0x77);
    EXPECT_EQ(stmt_status[0], 0xAB);
    EXPECT_EQ(stmt_fetched, 99u);
    SQLULEN array_size = 0;
    ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &array_size, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(array_size, 1u);
    // Back by five from the third row: the first rowset, with a warning.
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_PRIOR, 0, &fetched, status), SQL_SUCCESS_WITH_INFO)
        << diag();
    EXPECT_EQ(state(), "01S06");
    // Five back from 3 would start before record 1, so the rowset is moved to records 1 to 5 and
    // is still full.
    EXPECT_EQ(std::string(numbers[0]), number(1));
    EXPECT_EQ(fetched, kRows);
    // Cursors moved by SQLExtendedFetch are not moved by SQLFetch.
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    EXPECT_EQ(state(), "HY010");
}

TEST_F(Cursor, BookmarksNameRowsOfAStaticCursor) {
    use_static_cursor();
    // Bookmarks have to be asked for before the statement is executed; without this, column 0 is
    // refused with 07009, as the forward-only test shows.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_USE_BOOKMARKS, as_value(SQL_UB_VARIABLE), 0),
              SQL_SUCCESS);
    exec("SELECT InvoiceNumber FROM Invoices");
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 7), SQL_SUCCESS) << diag();
    SQLINTEGER bookmark = 0;
    SQLLEN ind = 0;
    ASSERT_EQ(SQLGetData(stmt, 0, SQL_C_LONG, &bookmark, sizeof bookmark, &ind), SQL_SUCCESS)
        << diag();
    // Moves away from the row first, so that the fetch by bookmark has to find it again.
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0), SQL_SUCCESS);
    // The statement keeps the address, not the value. Later fetches read whatever bookmark holds
    // at that time, which the loop below relies on.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_FETCH_BOOKMARK_PTR, &bookmark, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_BOOKMARK, 0), SQL_SUCCESS) << diag();
    EXPECT_EQ(get_text(1), number(7));
    // The offset counts from the bookmarked row: 7 + 2 is 9.
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_BOOKMARK, 2), SQL_SUCCESS) << diag();
    EXPECT_EQ(get_text(1), number(9));
    // Bound as column 0, the bookmark of every row of a rowset.
    SQLINTEGER marks[3] = {};
    SQLLEN mark_ind[3] = {};
    SQLULEN fetched = 0;
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(3), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 0, SQL_C_VARBOOKMARK, marks, sizeof marks[0], mark_ind), SQL_SUCCESS)
        << diag();
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 11), SQL_SUCCESS) << diag();
    EXPECT_EQ(fetched, 3u);
    // Each mark from the rowset of records 11 to 13 is used by itself to fetch one row. The rowset
    // size goes down to 1 for that, then back to 3 with the rowset fetched again, because the
    // single fetch also writes to the bound marks array.
    for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(mark_ind[r], static_cast<SQLLEN>(sizeof marks[0])) << r;
        bookmark = marks[r];
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(1), 0), SQL_SUCCESS);
        ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_BOOKMARK, 0), SQL_SUCCESS) << diag();
        EXPECT_EQ(get_text(1), number(11 + r));
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(3), 0), SQL_SUCCESS);
        ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 11), SQL_SUCCESS) << diag();
    }
    // A value past the last record names no row. The statement is given the address of this
    // variable in place of bookmark.
    SQLINTEGER bad = static_cast<SQLINTEGER>(invoices->size()) + 5;
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_FETCH_BOOKMARK_PTR, &bad, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_BOOKMARK, 0), SQL_ERROR);
    EXPECT_EQ(state(), "HY111");
}

TEST_F(Cursor, KeysetAndDynamicRequestsBecomeStaticReadOnlyCursors) {
    // The types are asked for anew in each pass, because executing replaces the statement's
    // attributes with what the driver really gives.
    for (SQLULEN asked : {SQL_CURSOR_KEYSET_DRIVEN, SQL_CURSOR_DYNAMIC}) {
        SCOPED_TRACE(asked);
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, as_value(asked), 0), SQL_SUCCESS);
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, as_value(SQL_CONCUR_LOCK), 0),
                  SQL_SUCCESS);
        // exec() cannot be used here, as it accepts no warning. 01S02 says that an option was
        // changed to another value.
        EXPECT_EQ(SQLExecDirect(stmt, text_of("SELECT InvoiceNumber FROM Invoices"), SQL_NTS),
                  SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(state(), "01S02");
        SQLULEN type = 0, concurrency = 0;
        ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr), SQL_SUCCESS);
        ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, &concurrency, 0, nullptr),
                  SQL_SUCCESS);
        EXPECT_EQ(type, static_cast<SQLULEN>(SQL_CURSOR_STATIC));
        EXPECT_EQ(concurrency, static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY));
        // Reaching the last row at once shows that the cursor really scrolls and does not merely
        // call itself static.
        ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_LAST, 0), SQL_SUCCESS) << diag();
        EXPECT_EQ(get_text(1), number(invoices->size()));
        // The next pass sets the cursor type again, which an open cursor would not allow.
        ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    }
}

TEST_F(Cursor, ForwardOnlyCursorRefusals) {
    exec("SELECT InvoiceNumber FROM Invoices");
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0), SQL_ERROR);
    EXPECT_EQ(state(), "HY106");
    // The refused PRIOR must not have moved the cursor: the next row is still the first.
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS) << diag();
    EXPECT_EQ(get_text(1), number(1));
    EXPECT_EQ(SQLSetPos(stmt, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
    EXPECT_EQ(state(), "HY109");
    // Bulk operations are refused (the driver manager answers for the
    // driver, whose SQLGetFunctions does not list them).
    EXPECT_EQ(SQLBulkOperations(stmt, SQL_ADD), SQL_ERROR);
    char buf[8];
    SQLLEN ind = 0;
    // A negative buffer length is refused with HY090 before anything is written to buf.
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buf, -1, &ind), SQL_ERROR);
    EXPECT_EQ(state(), "HY090");
    // Bookmarks were not asked for, so column 0 does not exist.
    EXPECT_EQ(SQLGetData(stmt, 0, SQL_C_LONG, buf, sizeof buf, &ind), SQL_ERROR);
    EXPECT_EQ(state(), "07009");
    // After all these refusals the cursor is still usable and goes on to the second row.
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(get_text(1), number(2));
}

// The long description read with SQLGetData in pieces of ten bytes, as
// narrow text, UTF-16 text and binary, from a forward-only cursor and from a
// static cursor whose rows went through its work files.
TEST_F(Cursor, GetDataInTenBytePiecesReturnsALongDescriptionWhole) {
    std::string code, expected;
    // Picks the longest description, the first one if several are equally long, and remembers its
    // code to find the row again.
    for (const auto& item : *items) {
        if (item[1].size() > expected.size()) {
            code = item[0];
            expected = item[1];
        }
    }
    ASSERT_GT(expected.size(), 300u);
    const std::string sql = "SELECT Code, Description FROM Items";
    struct Case {
        const char* name;
        SQLSMALLINT c_type;
        size_t unit;        // bytes per character in the buffer
        size_t terminator;  // bytes of the terminator in each piece
    };
    // Of each ten bytes, narrow text uses nine, wide text eight (four characters) and binary all
    // ten, since binary has no terminator.
    const Case cases[] = {{"char", SQL_C_CHAR, 1, 1},
                          {"wide char", SQL_C_WCHAR, 2, 2},
                          {"binary", SQL_C_BINARY, 1, 0}};
    for (bool scrollable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scrollable ? " static" : " forward-only"));
            // SQLFreeStmt succeeds when no cursor is open, as in the first pass, where
            // SQLCloseCursor would answer 24000.
            ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
            ASSERT_EQ(SQLSetStmtAttr(
                          stmt, SQL_ATTR_CURSOR_TYPE,
                          as_value(scrollable ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY), 0),
                      SQL_SUCCESS);
            exec(sql);
            // Find the item's row; a static cursor reads every row first.
            if (scrollable) {
                // Going to the last row makes the driver read the whole result, so rows beyond the
                // cache of four pass through the work file before the item is looked for.
                ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_LAST, 0), SQL_SUCCESS);
            }
            SQLRETURN rc = scrollable ? SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0) : SQLFetch(stmt);
            while (rc == SQL_SUCCESS && get_text(1) != code) rc = SQLFetch(stmt);
            ASSERT_EQ(rc, SQL_SUCCESS) << diag();

            std::vector<unsigned char> joined;
            unsigned char piece[10];
            SQLLEN ind = 0;
            int pieces = 0;
            while ((rc = SQLGetData(stmt, 2, c.c_type, piece, sizeof piece, &ind)) != SQL_NO_DATA) {
                ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diag();
                ASSERT_NE(ind, SQL_NULL_DATA);
                const size_t room = sizeof piece - c.terminator;
                // The last piece succeeds and its indicator gives the bytes it holds. A cut piece
                // reports more than was delivered, so the room in the buffer is used for its
                // length.
                const size_t got = rc == SQL_SUCCESS ? static_cast<size_t>(ind) : room;
                if (rc == SQL_SUCCESS_WITH_INFO) {
                    EXPECT_EQ(state(), "01004");
                }
                joined.insert(joined.end(), piece, piece + got);
                // Ends the test if SQL_NO_DATA never comes.
                ASSERT_LT(++pieces, 2000);
            }
            if (c.unit == 1) {
                EXPECT_EQ(std::string(joined.begin(), joined.end()), expected);
            } else {
                // The description is ASCII: every other byte of UTF-16 is 0.
                std::string narrow;
                // The low byte comes first in each UTF-16 unit. For ASCII text the high byte is 0,
                // so the unit fits in a char.
                for (size_t i = 0; i + 1 < joined.size(); i += 2)
                    narrow += static_cast<char>(joined[i] | (joined[i + 1] << 8));
                EXPECT_EQ(narrow, expected);
            }
            // Dividing by the whole ten bytes gives a lower limit. For 752 characters it is 75
            // narrow and 150 wide, against 84 and 188 pieces really needed.
            EXPECT_GT(pieces, static_cast<int>(expected.size() * c.unit / 10));
        }
    }
}

}  // namespace

namespace {

// Calls f until it stops answering SQL_STILL_EXECUTING.
template <typename F>
SQLRETURN until_done(F&& f) {
    SQLRETURN rc;
    // ODBC polls by calling the same function again with the same arguments, which is why the call
    // is passed in as a callable. The wait is a millisecond or more between polls; after 100000 of
    // them SQL_STILL_EXECUTING itself is returned, and the caller's check fails instead of
    // hanging.
    int polls = 0;
    while ((rc = f()) == SQL_STILL_EXECUTING && ++polls < 100000) usleep(1000);
    return rc;
}

TEST_F(Cursor, AsynchronousFetchesRunOnAWorkerAndMoveTheCursorAsSynchronousOnes) {
    // Set on the connection, it applies to statements allocated from then on. That is why the test
    // makes its own statement and does not use the fixture's.
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_ASYNC_ENABLE, as_value(SQL_ASYNC_ENABLE_ON), 0),
              SQL_SUCCESS);
    SQLHSTMT async = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &async), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(async, SQL_ATTR_CURSOR_TYPE, as_value(SQL_CURSOR_STATIC), 0),
              SQL_SUCCESS);
    SQLRETURN rc = until_done([&] {
        return SQLExecDirect(async, text_of("SELECT InvoiceNumber FROM Invoices"), SQL_NTS);
    });
    ASSERT_EQ(rc, SQL_SUCCESS) << diag(SQL_HANDLE_STMT, async);
    char buf[64];
    SQLLEN ind = 0;
    // SQLBindCol does not run asynchronously, so it is called once and not polled.
    ASSERT_EQ(SQLBindCol(async, 1, SQL_C_CHAR, buf, sizeof buf, &ind), SQL_SUCCESS);
    ASSERT_EQ(until_done([&] { return SQLFetchScroll(async, SQL_FETCH_LAST, 0); }), SQL_SUCCESS)
        << diag(SQL_HANDLE_STMT, async);
    EXPECT_EQ(std::string(buf), number(invoices->size()));
    ASSERT_EQ(until_done([&] { return SQLFetch(async); }), SQL_NO_DATA);
    // The SQL_NO_DATA before this left the cursor after the end, so PRIOR gives the last row
    // again, just as it does for a synchronous cursor.
    ASSERT_EQ(until_done([&] { return SQLFetchScroll(async, SQL_FETCH_PRIOR, 0); }), SQL_SUCCESS);
    EXPECT_EQ(std::string(buf), number(invoices->size()));
    ASSERT_EQ(until_done([&] { return SQLFetchScroll(async, SQL_FETCH_ABSOLUTE, 3); }),
              SQL_SUCCESS);
    EXPECT_EQ(std::string(buf), number(3));
    ASSERT_EQ(until_done([&] { return SQLSetPos(async, 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE); }),
              SQL_SUCCESS);
    EXPECT_EQ(std::string(buf), number(3));
    // The fixture frees just stmt, so this statement has to be freed here, before TearDown
    // disconnects.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, async), SQL_SUCCESS);
}

}  // namespace

namespace {

// A work directory that does not exist: the cursor works until its cache is
// full, then the rows it cannot keep fail with the file error.
TEST_F(Cursor, AWorkFileThatCannotBeWrittenFailsTheRowsBeyondTheCache) {
    // The work directory is part of the connection string, so the fixture's connection is given up
    // and made again on the same handle. stmt is set to null so that TearDown does not free it
    // twice if the test stops before a new one is allocated.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    stmt = SQL_NULL_HSTMT;
    SQLDisconnect(dbc);
    const std::string text = std::string("DRIVER={") + std::getenv("CV_DRIVER") + "};" +
                             sandbox().connection_text() + "work_dir_path=" + work_dir +
                             "/missing;work_dir_size=" + std::to_string(kCache) + ";";
    SQLCHAR out[4096];
    SQLSMALLINT len = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, text_of(text), SQL_NTS, out,
                                               sizeof out, &len, SQL_DRIVER_NOPROMPT)))
        << diag(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);

    // Six rows: four fit in the cache and two do not.
    constexpr SQLULEN kRows = kCache + 2;
    char numbers[kRows][64];
    SQLLEN ind[kRows];
    SQLUSMALLINT status[kRows];
    SQLULEN fetched = 0;
    use_static_cursor();
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, as_value(kRows), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, numbers, sizeof numbers[0], ind), SQL_SUCCESS);
    exec("SELECT InvoiceNumber FROM Invoices");
    // Some rows of the rowset were delivered and some failed, so the call as a whole succeeds with
    // a warning, and the status array tells which is which. The count of rows fetched includes the
    // failed ones.
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(fetched, kRows);
    for (SQLULEN r = 0; r < kRows; ++r) {
        if (r < static_cast<SQLULEN>(kCache)) {
            EXPECT_EQ(status[r], SQL_ROW_SUCCESS) << r;
            EXPECT_EQ(std::string(numbers[r]), number(r + 1));
        } else {
            EXPECT_EQ(status[r], SQL_ROW_ERROR) << r;
        }
    }
    // Copied at once, as the next call on the statement replaces the diagnostic.
    const std::string d = diag();
    EXPECT_EQ(d.substr(0, 5), "HY000") << d;
    // 2 is errno's ENOENT, from the missing directory.
    EXPECT_NE(d.find("Error in rs_file_write (2) No such file or directory"), std::string::npos)
        << d;
    // With more than twelve invoices the last six all lie beyond the cache. Not one row can be
    // delivered, so the whole call fails.
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_LAST, 0), SQL_ERROR);
    EXPECT_EQ(state(), "HY000");
    // The rows held are still there.
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0), SQL_SUCCESS_WITH_INFO) << diag();
    EXPECT_EQ(std::string(numbers[0]), number(1));
}

}  // namespace

namespace {

// Every row read backwards from a static cursor whose rows went through its
// work file, each value in its own C type, against the raw reply.
TEST_F(Cursor, StaticCursorGivesBackEveryTypeAsReadFromTheReply) {
    // Fetched separately because the suite's list does not hold these fields.
    const auto raw = raw_records(
        "Invoices", "Invoice",
        {"InvoiceNumber", "Total", "Date", "UpdatedDateUTC", "Reference", "HasAttachments"});
    // Rows are matched by position below, so both replies must have the same number of records.
    ASSERT_EQ(raw.size(), invoices->size());
    char number_buf[64], total[64], reference[512];
    SQL_DATE_STRUCT date{};
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLCHAR attachments = 0;
    SQLLEN ind[6] = {};
    use_static_cursor();
    // The columns are bound once, and each SQLFetchScroll then fills the same variables with the
    // row it moved to.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, number_buf, sizeof number_buf, &ind[0]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, total, sizeof total, &ind[1]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 3, SQL_C_TYPE_DATE, &date, sizeof date, &ind[2]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 4, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &ind[3]),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 5, SQL_C_CHAR, reference, sizeof reference, &ind[4]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 6, SQL_C_UTINYINT, &attachments, 1, &ind[5]), SQL_SUCCESS);
    // "Date" is quoted because it is also an SQL keyword.
    exec(
        "SELECT InvoiceNumber, Total, \"Date\", UpdatedDateUTC, Reference, HasAttachments "
        "FROM Invoices");
    // Starting at the end makes the driver read the whole result first, so most rows come back
    // from the work file and not straight from the reply.
    SQLRETURN rc = SQLFetchScroll(stmt, SQL_FETCH_LAST, 0);
    // r counts down from the last record to 1 and the loop ends at 0, so the unsigned value does
    // not wrap. The fetch at the bottom moves the cursor in step with r, and its result is checked
    // at the top of the next round.
    for (size_t r = raw.size(); r >= 1; --r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(rc, SQL_SUCCESS) << diag();
        const auto& want = raw[r - 1];
        EXPECT_EQ(std::string(number_buf), want[0]);
        // Compared as numbers, since the same amount may be written with a different number of
        // decimals.
        EXPECT_EQ(std::strtod(total, nullptr), std::strtod(want[1].c_str(), nullptr))
            << total << " " << want[1];
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // Three numbers are enough for the date; a time that follows them is ignored.
        ASSERT_GE(std::sscanf(want[2].c_str(), "%d-%d-%d", &y, &mo, &d), 3);
        EXPECT_EQ(date.year, y);
        EXPECT_EQ(date.month, mo);
        EXPECT_EQ(date.day, d);
        ASSERT_GE(std::sscanf(want[3].c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
        EXPECT_EQ(stamp.year, y);
        EXPECT_EQ(stamp.hour, h);
        EXPECT_EQ(stamp.second, s);
        // The fraction's digits as nanoseconds ("41.19" is 190000000).
        const size_t dot = want[3].find('.');
        // Takes at most nine characters after the point, drops anything at the end that is not a
        // digit, such as a zone letter, and fills up with zeros on the right. Without a point the
        // fraction is 0.
        std::string digits = dot == std::string::npos ? "" : want[3].substr(dot + 1, 9);
        while (!digits.empty() && !std::isdigit(static_cast<unsigned char>(digits.back())))
            digits.pop_back();
        digits.resize(9, '0');
        EXPECT_EQ(stamp.fraction, static_cast<SQLUINTEGER>(std::stoul(digits))) << want[3];
        // The raw list gives an empty string for a missing element as well, so a null column
        // matches just that.
        if (ind[4] == SQL_NULL_DATA) {
            EXPECT_EQ(want[4], "");
        } else {
            EXPECT_EQ(std::string(reference), want[4]);
        }
        EXPECT_EQ(attachments, want[5] == "true" ? 1 : 0);
        rc = SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0);
    }
    // The last PRIOR, made on record 1, has to run off the start.
    EXPECT_EQ(rc, SQL_NO_DATA);
    // The cursor is still open, so its single work file is too.
    EXPECT_EQ(open_files_in(work_dir).size(), 1u);
}

}  // namespace

namespace {

TEST_F(Cursor, GetDataWithTheArdTypeConvertsAsTheColumnIsBound) {
    const auto raw = raw_records("Journals?offset=500", "Journal", {"JournalNumber"});
    ASSERT_FALSE(raw.empty());
    SQLINTEGER bound = 0;
    SQLLEN ind = 0;
    // The length 0 is allowed because SQL_C_SLONG has a fixed size.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, &bound, 0, &ind), SQL_SUCCESS);
    exec("SELECT JournalNumber, JournalID FROM Journals WHERE Offset = 500");
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << diag();
    SQLINTEGER got = -1;
    // SQL_ARD_TYPE takes the C type from the column's binding, here a four-byte integer. got
    // starts at -1 and bound is a separate variable, so the number has to come from this call and
    // not from the fetch.
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_ARD_TYPE, &got, sizeof got, &ind), SQL_SUCCESS) << diag();
    EXPECT_EQ(got, std::stoi(raw[0][0]));
    EXPECT_EQ(ind, static_cast<SQLLEN>(sizeof got));
    // Column 2 has no ARD record.
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_ARD_TYPE, &got, sizeof got, &ind), SQL_ERROR);
    EXPECT_EQ(state(), "07009");
}

}  // namespace
