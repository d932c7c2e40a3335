// Connecting through the real unixODBC driver manager against the sandbox:
// a data source with the OAuth keys (the rotated refresh token is written
// back to odbc.ini), a connection string without a data source, isql, the
// connect failures of the backend with their SQLSTATE and text, browse
// connect, attributes and transactions. The program runs under the
// sanitizers' leak checker, so every connect/disconnect/free here must
// release everything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/sandbox_fixture.h"

namespace {

// The one sandbox process of this program, started by the first call and kept until exit. Each
// test uses the same one, so requests logged by one test stay visible to the next until
// reset_requests() clears them.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

// A private odbcinst.ini and odbc.ini for this program, found by the driver
// manager through ODBCSYSINI / ODBCINI.
class OdbcConfig {
  public:
    OdbcConfig() {
        // Calling sandbox() here finishes the sandbox's construction before this object's, so at
        // exit the sandbox is destroyed after the configuration that lives in its state directory.
        dir_ = sandbox().state_dir() + "/odbc";
        std::filesystem::create_directories(dir_);
        // Both variables have to be set before the driver manager's first lookup, which is why
        // SetUp calls config() ahead of any ODBC call. The isql children inherit them and so see
        // the same data sources.
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
        std::ofstream(dir_ + "/odbcinst.ini")
            << "[Ledgerlink]\nDriver=" << getenv("CV_DRIVER") << "\n";
        // Opening the file for output empties it, which matters because write_dsn only appends:
        // sections left by an earlier run would otherwise stay in front of the new ones.
        std::ofstream(dir_ + "/odbc.ini") << "";
    }
    // Writes the data source with the sandbox's keys (plus extra lines).
    void write_dsn(const std::string& name, const std::string& refresh_token,
                   const std::string& extra = "") const {
        // Each call appends a section and keeps the earlier ones, so the tests must use different
        // data source names. The blank line written at the end separates a section from the next;
        // extra lines bring their own line ends.
        std::ofstream out(dir_ + "/odbc.ini", std::ios::app);
        out << "[" << name << "]\nDriver=Ledgerlink\n"
            << keys(refresh_token, "\n") << extra << "\n";
    }
    // The sandbox's keys as "key=value" + separator.
    static std::string keys(const std::string& refresh_token, const char* sep) {
        // The separator decides the format: a line end gives the body of an odbc.ini section, a
        // semicolon gives pairs for a connection string.
        return sandbox().connection_text(refresh_token, sep);
    }
    // Reads the file from disk on each call, because the driver rewrites it behind this object's
    // back when it stores a rotated token.
    std::string ini() const {
        std::ifstream in(dir_ + "/odbc.ini");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

OdbcConfig& config() {
    static OdbcConfig c;
    return c;
}

struct Diag {
    std::string state;
    std::string text;
};

// Returns the first diagnostic record only, or two empty strings when the handle has none. Call it
// straight after the call it is about: the next ODBC call on the same handle replaces the records.
Diag first_diag(SQLSMALLINT type, SQLHANDLE h) {
    // Five characters of SQLSTATE and the terminating null.
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    Diag d;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len))) {
        d.state = reinterpret_cast<char*>(state);
        d.text = reinterpret_cast<char*>(text);
    }
    return d;
}

// Gives every test a fresh environment and an unconnected connection handle, over the shared
// sandbox and configuration. The tests connect by themselves, since the connect call is what they
// check.
class Connect : public ::testing::Test {
  protected:
    void SetUp() override {
        config();
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        // The version has to be declared before a connection handle is allocated; without it the
        // driver manager refuses the allocation below as a sequence error.
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    }
    void TearDown() override {
        // The result is ignored on purpose: many tests have disconnected already or never
        // connected. A handle that is still connected could not be freed, so the attempt comes
        // first, and the environment goes last because it owns the connection.
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // Connects without a window and without prompting, so a missing key comes back as an error.
    // The caller gets the return code and, when asked for, the completed connection string.
    SQLRETURN driver_connect(const std::string& text, std::string* out = nullptr) {
        SQLCHAR buf[4096] = {};
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, buf,
                                        sizeof buf, &len, SQL_DRIVER_NOPROMPT);
        // The output is copied only after the connect has returned, so a caller may pass the same
        // string as input and output, as the failed write-back test does. The buffer starts
        // zeroed, so a call that writes nothing yields an empty string.
        if (out) *out = reinterpret_cast<char*>(buf);
        return rc;
    }
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A diagnostic's text without the component prefixes the driver manager
// adds.
std::string driver_text(const std::string& text) {
    const std::string driver = "[Corvane Ledgerlink Driver]";
    size_t at = text.find(driver);
    // "[unixODBC][...Driver]Failed to ..." becomes "Failed to ...", which lets tests compare whole
    // messages. A text without the driver's prefix is returned unchanged, so the failed comparison
    // shows it in full.
    return at == std::string::npos ? text : text.substr(at + driver.size());
}

// The statuses of the token requests in the sandbox's request log, in order.
std::vector<int> token_statuses() {
    const std::string log = sandbox().requests();
    std::vector<int> out;
    size_t pos = 0;
    // Relies on each log entry giving its path before its status. The search goes on from the
    // status just read, so an entry is counted once; a refused request followed by an accepted one
    // gives {400, 200}.
    while ((pos = log.find("\"path\": \"/connect/token\"", pos)) != std::string::npos) {
        pos = log.find("\"status\": ", pos);
        if (pos == std::string::npos) break;
        // The skipped 10 characters are the length of the quoted key with its colon and space;
        // atoi then stops at the first character after the digits.
        out.push_back(atoi(log.c_str() + pos + 10));
    }
    return out;
}

// Processes waiting for the advisory lock on the file at path (/proc/locks
// marks a blocked request with "->").
int lock_waiters(const std::string& path) {
    struct stat st;
    // A lock file that does not exist yet has no waiters.
    if (stat(path.c_str(), &st) != 0) return 0;
    // A lock line holds device and inode as "08:01:5678 ". The colon in front and the space behind
    // make the match exact, so inode 5678 is not found inside 15678 or 56789.
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream in("/proc/locks");
    // Both marks must be on the same line. The holder's own line has the inode but no arrow, so
    // the lock held by the test is not counted among the waiters.
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find("->") != std::string::npos && line.find(inode) != std::string::npos;
    return n;
}

// "echo quit | isql -v dsn" as a process of its own, its output on a pipe.
struct Isql {
    pid_t pid = -1;
    int fd = -1;
    int status = -1;
    std::string output;

    // Starts the child and returns at once, so that several can run side by side. The owner has to
    // call finish() afterwards: there is no destructor that would close the pipe or reap the
    // process.
    explicit Isql(const std::string& dsn) {
        int p[2];
        if (pipe(p) != 0) return;
        pid = fork();
        if (pid == 0) {
            // Standard error goes into the same pipe, so a connect failure reported by isql ends
            // up in output and in the message of the failing expectation.
            dup2(p[1], STDOUT_FILENO);
            dup2(p[1], STDERR_FILENO);
            close(p[0]);
            close(p[1]);
            // Set after the fork, these variables reach only the shell and isql. The test program
            // keeps its own leak check.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            const char* preload = getenv("CV_PRELOAD");
            setenv("LD_PRELOAD", preload ? preload : "", 1);
            // The status of a shell pipeline is that of its last command, so the shell exits with
            // the status of isql. The name goes into the command unquoted and must therefore be a
            // plain word.
            std::string cmd = "echo quit | exec isql -v " + dsn;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            // Reached only when the shell could not be started. _exit skips the static destructors
            // and exit handlers copied from the parent, which would otherwise run in the child
            // against the shared sandbox.
            _exit(127);
        }
        // The parent must give up its write end, or the read in finish() would never see the end
        // of the output. Closing it here also keeps children started later from inheriting it.
        close(p[1]);
        fd = p[0];
    }
    bool ended() {
        // A status of -1 means not reaped yet. waitpid returns 0 while the process runs, and the
        // status stays at -1; once it has been reaped, waitpid is not called again for that pid.
        if (status == -1 && waitpid(pid, &status, WNOHANG) != pid) status = -1;
        return status != -1;
    }
    // Reads to the end of the output before waiting: a child blocked on a full pipe would never
    // exit. The wait is skipped when ended() has already collected the status.
    void finish() {
        char buf[512];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) output.append(buf, size_t(n));
        close(fd);
        if (status == -1) waitpid(pid, &status, 0);
    }
};

// Eight isql processes connect through the data source at once. The test
// holds the store's lock until all eight wait for it (read from
// /proc/locks, no sleeping on a guess), so they really exchange the same
// stored token one after another. All must connect.
void eight_connect_at_once(const std::string& dsn, const std::string& lock_path) {
    // Created when the driver has not made it yet, with the same private mode the caller checks
    // for afterwards.
    int lock = open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // Clears the log so that the count at the end covers these eight connects and nothing earlier.
    sandbox().reset_requests();
    std::vector<std::unique_ptr<Isql>> runs;
    for (int i = 0; i < 8; ++i) runs.push_back(std::make_unique<Isql>(dsn));
    bool all_waiting = false, one_ended = false;
    // The deadline keeps a stuck process from hanging the test: the lock is released anyway and
    // the expectation on all_waiting fails. The steady clock is not moved by changes of the system
    // time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!all_waiting && !one_ended && std::chrono::steady_clock::now() < deadline) {
        all_waiting = lock_waiters(lock_path) == 8;
        // A process that ends while the lock is still held cannot have waited for it, so there
        // will never be eight waiters and the loop can stop early.
        for (auto& r : runs) one_ended = one_ended || r->ended();
        // With no descriptors to watch, poll is a plain pause of 20 milliseconds between two looks
        // at the lock table.
        if (!all_waiting && !one_ended) poll(nullptr, 0, 20);
    }
    // The explicit unlock is needed: the children inherited this descriptor across the fork, and a
    // flock lock lasts until it is unlocked or every copy of the descriptor is closed. Closing it
    // here alone would leave all eight waiting.
    flock(lock, LOCK_UN);
    close(lock);
    // All processes are collected before anything is checked, so a failed expectation leaves none
    // behind.
    for (auto& r : runs) r->finish();
    EXPECT_TRUE(all_waiting) << "a process connected without waiting for the store's lock";
    for (auto& r : runs) {
        EXPECT_NE(r->output.find("Connected!"), std::string::npos) << r->output;
        EXPECT_TRUE(WIFEXITED(r->status) && WEXITSTATUS(r->status) == 0) << r->output;
    }
    // Exactly one accepted exchange per process. A process that had read the token before getting
    // the lock would send one already used, and a 400 would appear in the list.
    EXPECT_EQ(token_statuses(), std::vector<int>(8, 200));
}

// Finds a key of a connection string regardless of its case; the key itself must be passed in
// lower case. The result is empty both for a missing key and for an empty value.
std::string value_of(const std::string& conn, const std::string& key) {
    std::string lower = conn;
    for (auto& c : lower) c = char(tolower(c));
    size_t at = lower.find(key + "=");
    if (at == std::string::npos) return {};
    // The position comes from the lowered copy, the value from the original, so its case is kept.
    // For "DSN=a;Refresh_Token=Xy;" the key is at 6, the value starts at 6 + 13 + 1 = 20 and ends
    // before the semicolon at 22: "Xy".
    size_t start = at + key.size() + 1;
    // Without a closing semicolon find returns npos; the length is then larger than what is left,
    // and substr takes everything to the end.
    return conn.substr(start, conn.find(';', start) - start);
}

TEST_F(Connect, DataSourceConnectWritesTheRotatedTokenBackAndConnectsAgain) {
    const std::string token = sandbox().new_refresh_token();
    config().write_dsn("XeroDsn", token);
    SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)"XeroDsn", SQL_NTS, nullptr, 0, nullptr, 0);
    // The information is the point: a plain success would mean that the driver did not report
    // storing the new token.
    ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
    Diag d = first_diag(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(d.state, "01000");
    EXPECT_NE(d.text.find("Updated Refresh_Token entry in odbc.ini"), std::string::npos) << d.text;
    const std::string ini = config().ini();
    // The line end is part of the pattern, so the old token has to be the whole value to count as
    // still present.
    EXPECT_EQ(ini.find("refresh_token=" + token + "\n"), std::string::npos) << ini;
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    // The rotated token from odbc.ini works; the old one would be refused.
    rc = SQLConnect(dbc, (SQLCHAR*)"XeroDsn", SQL_NTS, nullptr, 0, nullptr, 0);
    // Each connect uses up the stored token and stores the next one, so the second connect reports
    // the update again.
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    // The output connection string names the data source and its completed
    // keys, but not the secrets the application never gave.
    std::string out;
    ASSERT_TRUE(SQL_SUCCEEDED(driver_connect("DSN=XeroDsn", &out)))
        << first_diag(SQL_HANDLE_DBC, dbc).text;
    EXPECT_NE(out.find("DSN=XeroDsn;"), std::string::npos) << out;
    EXPECT_NE(out.find("client_id="), std::string::npos) << out;
    EXPECT_EQ(out.find("client_secret"), std::string::npos) << out;
    EXPECT_EQ(out.find("refresh_token"), std::string::npos) << out;
}

TEST_F(Connect, ConnectionStringWithoutDataSourceConnectsAndReportsTheNewToken) {
    const std::string token = sandbox().new_refresh_token();
    // Naming the driver directly bypasses odbc.ini. There is then no entry to store the rotated
    // token in, and the output connection string is how the application learns it.
    std::string text =
        std::string("DRIVER={") + getenv("CV_DRIVER") + "};" + OdbcConfig::keys(token, ";");
    std::string out;
    SQLRETURN rc = driver_connect(text, &out);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc).text;
    const std::string rotated = value_of(out, "refresh_token");
    EXPECT_FALSE(rotated.empty()) << out;
    // The input token has been used up by this connect; an output string that merely echoed it
    // could not connect again below.
    EXPECT_NE(rotated, token);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    // The output connection string connects again.
    rc = driver_connect(out);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc).text;
}

TEST_F(Connect, BackendConnectFailuresArriveWithTheirStateAndText) {
    struct Case {
        const char* name;
        std::string text;  // connection string after the driver
        const char* state;
        const char* message;
    };
    const std::string base = std::string("DRIVER={") + getenv("CV_DRIVER") + "};";
    const SandboxProcess& sb = sandbox();
    // The sandbox's keys of the given names, as connection-string pairs.
    auto only = [&](std::initializer_list<const char*> names) {
        std::string out;
        // The result follows the order of the sandbox's keys, not that of the names asked for.
        // Each pair ends with a semicolon, so the pieces can be joined in any order.
        for (const auto& [key, value] : sb.connection_keys("-"))
            for (const char* name : names)
                if (key == name) out += key + "=" + value + ";";
        return out;
    };
    const std::string endpoints = only({"token_uri", "connections_uri", "cert"});
    const std::string client = only({"client_id", "client_secret"});
    const std::string uri = only({"uri"});
    // Each string keeps the pieces its case is not about, so the failure has one cause. The case
    // without a refresh token lacks the client keys too and still expects the message on the
    // token, which pins the order of those two checks.
    const Case cases[] = {
        {"missing uri", "uri=;refresh_token=x;" + client + endpoints, "HY000",
         "Unable to connect without a uri"},
        {"bad uri", "uri=127.0.0.1/api.xro/2.0;refresh_token=x;" + client + endpoints, "HY000",
         "Unable to extract host from uri"},
        {"no refresh token", uri + endpoints, "HY000", "Refresh Key Required"},
        {"no client secret", uri + "refresh_token=x;client_id=" + sb.client_id + ";" + endpoints,
         "HY000", "Clent ID and Client Secret Required"},
        {"token endpoint refusing", uri + "refresh_token=not-a-token;" + client + endpoints,
         "HY000", "Failed to obtain Xero auth token: '"},
        {"unknown organisation",
         uri + "refresh_token=" + sb.new_refresh_token() + ";organisation=No Such Company;" +
             client + endpoints,
         "HY000", "Failed to obtain Xero auth token: '"},
    };
    for (const auto& c : cases) {
        // All cases run on the same connection handle, so a failed connect also has to leave it
        // fit for the next attempt.
        SQLRETURN rc = driver_connect(base + c.text);
        EXPECT_EQ(rc, SQL_ERROR) << c.name;
        // Taken before the disconnect below, whose own error would replace it.
        Diag d = first_diag(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(d.state, c.state) << c.name;
        EXPECT_NE(d.text.find(c.message), std::string::npos) << c.name << ": " << d.text;
        // Not connected: a disconnect is refused.
        EXPECT_EQ(SQLDisconnect(dbc), SQL_ERROR) << c.name;
    }
}

TEST_F(Connect, IsqlConnectsWithTheDataSource) {
    config().write_dsn("XeroIsql", sandbox().new_refresh_token());
    // An unset variable becomes an empty string, since a std::string cannot be built from a null
    // pointer.
    std::string preload = getenv("CV_PRELOAD") ? getenv("CV_PRELOAD") : "";
    std::string cmd = "echo quit | env ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD=" + preload +
                      " isql -v XeroIsql 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) output += buf;
    // Gives the exit status of the shell, which is that of isql as the last command of the
    // pipeline. The output was read to its end first, so isql cannot be stuck writing.
    int status = pclose(p);
    EXPECT_NE(output.find("Connected!"), std::string::npos) << output;
    EXPECT_EQ(status, 0) << output;
}

TEST_F(Connect, CompletionWithAWindowConnectsWhenNothingIsMissing) {
    // Through the driver manager with a window handle, as GUI applications
    // always pass one. There is no dialog to show: a call that would have to
    // ask the user returns SQL_NO_DATA; completion with nothing missing
    // connects, as ODBC says it does without prompting.
    config().write_dsn("XeroWindow", sandbox().new_refresh_token());
    const std::string driver = std::string("DRIVER={") + getenv("CV_DRIVER") + "};";
    const SandboxProcess& sb = sandbox();
    // The refresh token is a filler that is never meant to be exchanged: the call should stop at
    // the missing secret.
    const std::string without_secret =
        "uri=" + sb.base_url + "/api.xro/2.0;token_uri=" + sb.base_url +
        "/connect/token;cert=" + sb.ca_file + ";client_id=" + sb.client_id + ";refresh_token=x;";
    const std::string without_token = "uri=" + sb.base_url + "/api.xro/2.0;cert=" + sb.ca_file +
                                      ";client_id=" + sb.client_id +
                                      ";client_secret=" + sb.client_secret + ";";
    // Strings that name the driver expect a plain success, the data source a success with
    // information, because only the data source has a stored token to report as updated. In the
    // last case a key given empty overrides the data source's value and counts as missing.
    struct Case {
        const char* name;
        SQLUSMALLINT completion;
        std::string text;  // empty: a complete driver string with a fresh token
        SQLRETURN expected;
    } cases[] = {
        {"complete, nothing missing", SQL_DRIVER_COMPLETE, "", SQL_SUCCESS},
        {"complete required, nothing missing", SQL_DRIVER_COMPLETE_REQUIRED, "", SQL_SUCCESS},
        {"complete, data source with every key", SQL_DRIVER_COMPLETE, "DSN=XeroWindow",
         SQL_SUCCESS_WITH_INFO},
        {"prompt asks even when nothing is missing", SQL_DRIVER_PROMPT, "", SQL_NO_DATA},
        {"complete, client secret missing", SQL_DRIVER_COMPLETE, driver + without_secret,
         SQL_NO_DATA},
        {"complete required, refresh token missing", SQL_DRIVER_COMPLETE_REQUIRED,
         driver + without_token, SQL_NO_DATA},
        {"complete, data source's client secret blanked", SQL_DRIVER_COMPLETE,
         "DSN=XeroWindow;client_secret=", SQL_NO_DATA},
    };
    // Any address that is not null serves as the window handle; no window stands behind it.
    int window = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh token for each complete string, because a successful connect uses its token up
        // and the next case would be refused.
        std::string text =
            c.text.empty() ? driver + OdbcConfig::keys(sandbox().new_refresh_token(), ";") : c.text;
        SQLCHAR out[4096] = {};
        SQLSMALLINT len = 0;
        SQLRETURN rc =
            SQLDriverConnect(dbc, reinterpret_cast<SQLHWND>(&window), (SQLCHAR*)text.c_str(),
                             SQL_NTS, out, sizeof out, &len, c.completion);
        EXPECT_EQ(rc, c.expected) << first_diag(SQL_HANDLE_DBC, dbc).text;
        if (SQL_SUCCEEDED(rc)) {
            EXPECT_GT(len, 0);
            EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
        } else {
            // SQL_NO_DATA has to leave the handle unconnected, just as an error does.
            EXPECT_EQ(SQLDisconnect(dbc), SQL_ERROR);  // not connected
        }
    }
}

TEST_F(Connect, AttributesAndTransactions) {
    std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                       OdbcConfig::keys(sandbox().new_refresh_token(), ";");
    ASSERT_TRUE(SQL_SUCCEEDED(driver_connect(text))) << first_diag(SQL_HANDLE_DBC, dbc).text;

    SQLCHAR catalog[64] = {};
    SQLINTEGER len = 0;
    // Setting another catalog is accepted but has no effect: the name read back is still the
    // driver's own, four characters long without the null.
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER) "OTHER", SQL_NTS),
              SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(catalog), "XERO");
    EXPECT_EQ(len, 4);

    SQLUINTEGER iso = 0;
    // The level is accepted likewise, yet the value read back is 1, read uncommitted, and not the
    // 8 of serializable.
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(SQL_TXN_SERIALIZABLE), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, &iso, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(iso, 1u);

    // Room for two characters and the null. The name has four, so it is cut, which is a success
    // with SQLSTATE 01004 and not an error.
    SQLCHAR small[3] = {};
    EXPECT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, small, sizeof small, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(first_diag(SQL_HANDLE_DBC, dbc).state, "01004");

    // A number that is no connection attribute, to see that the driver refuses unknown ones.
    EXPECT_EQ(SQLSetConnectAttr(dbc, 424242, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(first_diag(SQL_HANDLE_DBC, dbc).state, "HY024");

    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, env, SQL_ROLLBACK), SQL_SUCCESS);

    // ODBC 2 options map onto the attributes.
    SQLUINTEGER autocommit = 7;
    // The variable starts at 7, which is neither on nor off, so the 1 checked below must have been
    // written by the call.
    EXPECT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &autocommit), SQL_SUCCESS);
    EXPECT_EQ(autocommit, 1u);
}

TEST_F(Connect, BrowseConnectAsksForWhatIsMissing) {
    config().write_dsn("XeroBrowse", sandbox().new_refresh_token());
    SQLCHAR out[512] = {};
    SQLSMALLINT len = 0;
    // Browsing takes several calls on one handle: each reply lists what is still needed and the
    // next call supplies only that. Here the list shrinks from password, user and backend to the
    // backend alone, and the third call connects.
    SQLRETURN rc =
        SQLBrowseConnect(dbc, (SQLCHAR*)"DSN=XeroBrowse", SQL_NTS, out, sizeof out, &len);
    EXPECT_EQ(rc, SQL_NEED_DATA);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "PWD:Password=?;UID:UserID=?;BKE:BKETarget=?;");
    rc = SQLBrowseConnect(dbc, (SQLCHAR*)"UID=u;PWD=p", SQL_NTS, out, sizeof out, &len);
    EXPECT_EQ(rc, SQL_NEED_DATA);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "BKE:BKETarget=?;");
    rc = SQLBrowseConnect(dbc, (SQLCHAR*)"BKE=xero", SQL_NTS, out, sizeof out, &len);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc).text;
}

TEST_F(Connect, ShortOutputBufferIsCutAndDisconnectReleasesStatements) {
    std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                       OdbcConfig::keys(sandbox().new_refresh_token(), ";");
    std::string out;
    // A plain success is required: with no data source there is no write-back and so no warning
    // about one.
    ASSERT_EQ(driver_connect(text, &out), SQL_SUCCESS) << first_diag(SQL_HANDLE_DBC, dbc).text;
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    // The reported connection string (with the rotated token) into a buffer
    // one character too short.
    std::vector<SQLCHAR> buf(out.size());
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)out.c_str(), SQL_NTS, buf.data(),
                                    SQLSMALLINT(buf.size()), &len, SQL_DRIVER_NOPROMPT);
    ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
    EXPECT_EQ(first_diag(SQL_HANDLE_DBC, dbc).state, "01004");
    EXPECT_EQ(strlen(reinterpret_cast<char*>(buf.data())), out.size() - 1);
    // The length reported is that of the whole string, not of the part that fitted, so an
    // application can tell how large its buffer should have been.
    EXPECT_GE(len, SQLSMALLINT(out.size()) - 1);

    // Statements left open are released by the disconnect (the leak checker
    // watches this program).
    SQLHSTMT s1 = SQL_NULL_HSTMT, s2 = SQL_NULL_HSTMT;
    // After the disconnect both handles are gone and must not be freed again.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s1), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s2), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
}

TEST_F(Connect, WideConnectionStringConnects) {
    std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                       OdbcConfig::keys(sandbox().new_refresh_token(), ";");
    // Widens character by character, which is right only because the text is plain ASCII.
    std::vector<SQLWCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    // The wide call counts this buffer in characters, hence the 4096 passed below; sizeof would
    // give bytes and claim more room than there is.
    SQLWCHAR out[4096] = {};
    SQLSMALLINT len = 0;
    SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, wide.data(), SQL_NTS, out, 4096, &len, SQL_DRIVER_NOPROMPT);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc).text;
    std::string narrow;
    for (int i = 0; i < len && out[i]; ++i) narrow += char(out[i]);
    EXPECT_FALSE(value_of(narrow, "refresh_token").empty()) << narrow;
}

TEST_F(Connect, TokenFileTakesPrecedenceAndIsUpdated) {
    const std::string file = config().dir() + "/tokens.xml";
    const std::string token = sandbox().new_refresh_token();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the driver opens it. The name attribute has to match the data source below.
    std::ofstream(file) << "<?xml version=\"1.0\"?><refresh_tokens><dsn name=\"XeroFile\">"
                        << "<refresh_token>" << token << "</refresh_token></dsn></refresh_tokens>";
    // The data source's own refresh_token is stale: the file's is used.
    config().write_dsn("XeroFile", "stale-token", "OAuthTokenLocation=" + file + "\n");
    SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)"XeroFile", SQL_NTS, nullptr, 0, nullptr, 0);
    ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
    Diag d = first_diag(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(d.state, "01000");
    EXPECT_NE(d.text.find("Updated Refresh Token entry in '" + file + "'"), std::string::npos)
        << d.text;
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    // The used token must be gone while the entry for the data source is still there: the file is
    // updated, not emptied.
    EXPECT_EQ(content.str().find(token), std::string::npos) << content.str();  // rotated
    EXPECT_NE(content.str().find("XeroFile"), std::string::npos) << content.str();
}

// Puts a file's content back when it goes out of scope, whatever the test
// did to it in between.
class RestoredFile {
  public:
    // Reads the content at construction, so the object has to be created before the test changes
    // the file.
    explicit RestoredFile(std::string path) : path_(std::move(path)) {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        content_ = s.str();
    }
    // Runs as well when a failed ASSERT leaves the test early.
    ~RestoredFile() { std::ofstream(path_, std::ios::trunc) << content_; }
    // A copy would write the file back a second time, at a moment of its own.
    RestoredFile(const RestoredFile&) = delete;
    RestoredFile& operator=(const RestoredFile&) = delete;

  private:
    std::string path_;
    std::string content_;
};

TEST_F(Connect, BrowseConnectOffersTheConfiguredBackends) {
    // The odbcinst.ini every test of this program shares gets its backend
    // list back afterwards.
    RestoredFile restore(config().dir() + "/odbcinst.ini");
    // Three entries are counted but the second is empty, and the reply below offers only the other
    // two: {xero,other}.
    std::ofstream(config().dir() + "/odbcinst.ini", std::ios::app)
        << "[bke]\ncount=3\nbke1=xero\nbke2=\nbke3=other\n";
    config().write_dsn("XeroBrowse2", sandbox().new_refresh_token());
    SQLCHAR out[512] = {};
    SQLSMALLINT len = 0;
    // User and password are given at once, so only the backend is left to ask for. The handle
    // stays in the middle of browsing, and the disconnect in TearDown ends that.
    EXPECT_EQ(SQLBrowseConnect(dbc, (SQLCHAR*)"DSN=XeroBrowse2;UID=u;PWD=p", SQL_NTS, out,
                               sizeof out, &len),
              SQL_NEED_DATA);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "BKE:BKEtarget={xero,other};");
}

TEST_F(Connect, EightProcessesShareOneDataSourcesToken) {
    struct Case {
        const char* name;
        const char* dsn;
        bool token_file;
    } cases[] = {
        {"token in odbc.ini", "XeroEight", false},
        {"token in a token file", "XeroEightFile", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = sandbox().new_refresh_token();
        std::string store = config().dir() + "/odbc.ini";
        if (c.token_file) {
            store = config().dir() + "/eight-tokens.xml";
            std::ofstream(store) << "<?xml version=\"1.0\"?><refresh_tokens><dsn name=\"" << c.dsn
                                 << "\"><refresh_token>" << token
                                 << "</refresh_token></dsn></refresh_tokens>";
            // The data source's own token is left empty, so the processes can get a working one
            // only from the file.
            config().write_dsn(c.dsn, "", "OAuthTokenLocation=" + store + "\n");
        } else {
            config().write_dsn(c.dsn, token);
        }
        // The lock's name is the store's with ".lock" added, whichever file holds the token. The
        // test and the driver have to agree on it, or nobody would be seen waiting.
        eight_connect_at_once(c.dsn, store + ".lock");
        // The token stored last works: a ninth connect.
        SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)c.dsn, SQL_NTS, nullptr, 0, nullptr, 0);
        EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
        EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
        // The log was last cleared before the eight started, so it now holds their requests and
        // the ninth: nine accepted ones.
        EXPECT_EQ(token_statuses(), std::vector<int>(9, 200));
        // The lock beside the store is private.
        struct stat st;
        // lstat does not follow links, so a symbolic link in place of the lock would fail the
        // check for a regular file.
        ASSERT_EQ(lstat((store + ".lock").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(Connect, FailedWriteBackWarnsAndHandsTheTokenToTheApplication) {
    const std::string ini = config().dir() + "/odbc.ini";
    const std::string folder = config().dir() + "/locked";
    const std::string file = folder + "/tokens.xml";
    struct Case {
        const char* name;
        const char* dsn;
        std::string store;    // the file that keeps the token
        std::string warning;  // of every connect
    } cases[] = {
        {"read-only odbc.ini", "XeroReadOnly", ini,
         "Failed to update Refresh_Token entry in odbc.ini '" + ini + "' (Permission denied)"},
        {"token file in a folder that cannot be written", "XeroLockedFolder", file,
         "Failed to update Refresh Token entry in '" + file + "' (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = sandbox().new_refresh_token();
        // The data source is written before the mode changes, because write_dsn has to append to
        // the same file. The refusals expected here depend on running as an ordinary user; root is
        // not held back by file modes.
        if (c.store == ini) {
            config().write_dsn(c.dsn, token);
            chmod(ini.c_str(), 0444);
        } else {
            std::filesystem::create_directories(folder);
            std::ofstream(file) << "<?xml version=\"1.0\"?><refresh_tokens><dsn name=\"" << c.dsn
                                << "\"><refresh_token>" << token
                                << "</refresh_token></dsn></refresh_tokens>";
            config().write_dsn(c.dsn, "", "OAuthTokenLocation=" + file + "\n");
            // The token file keeps its own mode. What the folder now forbids is creating anything
            // beside it, such as the store's lock file.
            chmod(folder.c_str(), 0555);
        }
        const std::string before = slurp(c.store);

        // SQLConnect connects, with a warning naming the file and why.
        sandbox().reset_requests();
        SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)c.dsn, SQL_NTS, nullptr, 0, nullptr, 0);
        ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
        Diag d = first_diag(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(d.state, "01000");
        EXPECT_EQ(driver_text(d.text), c.warning);
        // Nothing was stored, so the file still holds the token that this connect has just used
        // up. The next steps build on that.
        EXPECT_EQ(slurp(c.store), before);
        EXPECT_EQ(token_statuses(), std::vector<int>{200});
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

        // SQLDriverConnect hands the rotated token over in its output string.
        // The stored token is used already; the application's own is then
        // tried.
        const std::string own = sandbox().new_refresh_token();
        sandbox().reset_requests();
        std::string out;
        // The driver tries the stored token first, which is refused with 400, and then the one
        // from the string, which gets 200. The expected list {400, 200} shows both the order and
        // the fallback.
        rc = driver_connect(std::string("DSN=") + c.dsn + ";refresh_token=" + own, &out);
        ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
        EXPECT_EQ(driver_text(first_diag(SQL_HANDLE_DBC, dbc).text), c.warning);
        // Only the output string carries the new token now; losing it would leave the application
        // without a usable one.
        const std::string rotated = value_of(out, "refresh_token");
        EXPECT_FALSE(rotated.empty()) << out;
        EXPECT_NE(rotated, own);
        EXPECT_EQ(token_statuses(), (std::vector<int>{400, 200}));
        EXPECT_EQ(slurp(c.store), before);
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

        // The application keeps it and connects again with it.
        sandbox().reset_requests();
        // The same string is read and then replaced: it goes in with the token of the previous
        // connect and comes back with the next one.
        rc = driver_connect(out, &out);
        EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
        EXPECT_EQ(token_statuses(), (std::vector<int>{400, 200}));
        EXPECT_NE(value_of(out, "refresh_token"), rotated);
        SQLDisconnect(dbc);

        // The second case appends its data source to odbc.ini, and so do other tests, so the file
        // must be writable again. In the first case the folder may not exist yet; that chmod then
        // fails without consequence.
        chmod(ini.c_str(), 0644);
        chmod(folder.c_str(), 0755);
    }
}

TEST_F(Connect, RefusedRefreshTokenIsOneLineSayingWhatToDo) {
    const std::string log = config().dir() + "/refused.log";
    const std::string used = sandbox().new_refresh_token();
    // The same text is used for both connects, so the second one offers a token that the first has
    // used up.
    const std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                             OdbcConfig::keys(used, ";") + "logging=on;logfile=" + log + ";";
    ASSERT_TRUE(SQL_SUCCEEDED(driver_connect(text))) << first_diag(SQL_HANDLE_DBC, dbc).text;
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    // The same token again: Xero has rotated it away.
    EXPECT_EQ(driver_connect(text), SQL_ERROR);
    Diag d = first_diag(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(d.state, "HY000");
    // The whole text is compared, so neither the endpoint's raw reply nor a second line may slip
    // into the message. The error code of the reply is looked for in the log file instead.
    EXPECT_EQ(driver_text(d.text),
              "Failed to obtain Xero auth token: 'Xero "
              "refused the refresh token (used already, revoked or expired); obtain a new one "
              "with xero_oauth2'");
    // The reply's detail is in the log.
    EXPECT_NE(slurp(log).find("invalid_grant"), std::string::npos);
}

}  // namespace
