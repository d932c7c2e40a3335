// Connecting through the real unixODBC driver manager against the sandbox:
// a data source with the OAuth keys (the rotated refresh token is written
// back to odbc.ini), a connection string without a data source, isql, the
// connect failures of the backend with their SQLSTATE and text, browse
// connect, attributes and transactions. The program runs under the
// sanitizers' leak checker, so every connect/disconnect/free here must
// release everything.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/sandbox_fixture.h"

namespace {

SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

// A private odbcinst.ini and odbc.ini for this program, found by the driver
// manager through ODBCSYSINI / ODBCINI.
class OdbcConfig {
  public:
    OdbcConfig() {
        dir_ = sandbox().state_dir() + "/odbc";
        std::filesystem::create_directories(dir_);
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
        std::ofstream(dir_ + "/odbcinst.ini")
            << "[Ledgerlink]\nDriver=" << getenv("CV_DRIVER") << "\n";
        std::ofstream(dir_ + "/odbc.ini") << "";
    }
    // Writes the data source with the sandbox's keys (plus extra lines).
    void write_dsn(const std::string& name, const std::string& refresh_token,
                   const std::string& extra = "") const {
        std::ofstream out(dir_ + "/odbc.ini", std::ios::app);
        out << "[" << name << "]\nDriver=Ledgerlink\n"
            << keys(refresh_token, "\n") << extra << "\n";
    }
    // The sandbox's keys as "key=value" + separator.
    static std::string keys(const std::string& refresh_token, const char* sep) {
        return sandbox().connection_text(refresh_token, sep);
    }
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

Diag first_diag(SQLSMALLINT type, SQLHANDLE h) {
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

class Connect : public ::testing::Test {
  protected:
    void SetUp() override {
        config();
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    }
    void TearDown() override {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    SQLRETURN driver_connect(const std::string& text, std::string* out = nullptr) {
        SQLCHAR buf[4096] = {};
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, buf,
                                        sizeof buf, &len, SQL_DRIVER_NOPROMPT);
        if (out) *out = reinterpret_cast<char*>(buf);
        return rc;
    }
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
};

std::string value_of(const std::string& conn, const std::string& key) {
    std::string lower = conn;
    for (auto& c : lower) c = char(tolower(c));
    size_t at = lower.find(key + "=");
    if (at == std::string::npos) return {};
    size_t start = at + key.size() + 1;
    return conn.substr(start, conn.find(';', start) - start);
}

TEST_F(Connect, DataSourceConnectWritesTheRotatedTokenBackAndConnectsAgain) {
    const std::string token = sandbox().new_refresh_token();
    config().write_dsn("XeroDsn", token);
    SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)"XeroDsn", SQL_NTS, nullptr, 0, nullptr, 0);
    ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << first_diag(SQL_HANDLE_DBC, dbc).text;
    Diag d = first_diag(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(d.state, "01000");
    EXPECT_NE(d.text.find("Updated Refresh_Token entry in odbc.ini"), std::string::npos) << d.text;
    const std::string ini = config().ini();
    EXPECT_EQ(ini.find("refresh_token=" + token + "\n"), std::string::npos) << ini;
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    // The rotated token from odbc.ini works; the old one would be refused.
    rc = SQLConnect(dbc, (SQLCHAR*)"XeroDsn", SQL_NTS, nullptr, 0, nullptr, 0);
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
    std::string text =
        std::string("DRIVER={") + getenv("CV_DRIVER") + "};" + OdbcConfig::keys(token, ";");
    std::string out;
    SQLRETURN rc = driver_connect(text, &out);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << first_diag(SQL_HANDLE_DBC, dbc).text;
    const std::string rotated = value_of(out, "refresh_token");
    EXPECT_FALSE(rotated.empty()) << out;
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
        for (const auto& [key, value] : sb.connection_keys("-"))
            for (const char* name : names)
                if (key == name) out += key + "=" + value + ";";
        return out;
    };
    const std::string endpoints = only({"token_uri", "connections_uri", "cert"});
    const std::string client = only({"client_id", "client_secret"});
    const std::string uri = only({"uri"});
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
        SQLRETURN rc = driver_connect(base + c.text);
        EXPECT_EQ(rc, SQL_ERROR) << c.name;
        Diag d = first_diag(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(d.state, c.state) << c.name;
        EXPECT_NE(d.text.find(c.message), std::string::npos) << c.name << ": " << d.text;
        // Not connected: a disconnect is refused.
        EXPECT_EQ(SQLDisconnect(dbc), SQL_ERROR) << c.name;
    }
}

TEST_F(Connect, IsqlConnectsWithTheDataSource) {
    config().write_dsn("XeroIsql", sandbox().new_refresh_token());
    std::string preload = getenv("CV_PRELOAD") ? getenv("CV_PRELOAD") : "";
    std::string cmd = "echo quit | env ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD=" + preload +
                      " isql -v XeroIsql 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) output += buf;
    int status = pclose(p);
    EXPECT_NE(output.find("Connected!"), std::string::npos) << output;
    EXPECT_EQ(status, 0) << output;
}

TEST_F(Connect, ConnectWithoutServerNameAndPromptWithAWindow) {
    // Straight to the driver: the driver manager refuses empty names itself.
    std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                       OdbcConfig::keys(sandbox().new_refresh_token(), ";");
    int window = 0;
    SQLRETURN rc = SQLDriverConnect(dbc, reinterpret_cast<SQLHWND>(&window), (SQLCHAR*)text.c_str(),
                                    SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_COMPLETE);
    EXPECT_EQ(rc, SQL_NO_DATA);
}

TEST_F(Connect, AttributesAndTransactions) {
    std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                       OdbcConfig::keys(sandbox().new_refresh_token(), ";");
    ASSERT_TRUE(SQL_SUCCEEDED(driver_connect(text))) << first_diag(SQL_HANDLE_DBC, dbc).text;

    SQLCHAR catalog[64] = {};
    SQLINTEGER len = 0;
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER) "OTHER", SQL_NTS),
              SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog, &len),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(catalog), "XERO");
    EXPECT_EQ(len, 4);

    SQLUINTEGER iso = 0;
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(SQL_TXN_SERIALIZABLE), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, &iso, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(iso, 1u);

    SQLCHAR small[3] = {};
    EXPECT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, small, sizeof small, &len),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(first_diag(SQL_HANDLE_DBC, dbc).state, "01004");

    EXPECT_EQ(SQLSetConnectAttr(dbc, 424242, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(first_diag(SQL_HANDLE_DBC, dbc).state, "HY024");

    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, env, SQL_ROLLBACK), SQL_SUCCESS);

    // ODBC 2 options map onto the attributes.
    SQLUINTEGER autocommit = 7;
    EXPECT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &autocommit), SQL_SUCCESS);
    EXPECT_EQ(autocommit, 1u);
}

TEST_F(Connect, BrowseConnectAsksForWhatIsMissing) {
    config().write_dsn("XeroBrowse", sandbox().new_refresh_token());
    SQLCHAR out[512] = {};
    SQLSMALLINT len = 0;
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
    EXPECT_GE(len, SQLSMALLINT(out.size()) - 1);

    // Statements left open are released by the disconnect (the leak checker
    // watches this program).
    SQLHSTMT s1 = SQL_NULL_HSTMT, s2 = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s1), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s2), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
}

TEST_F(Connect, WideConnectionStringConnects) {
    std::string text = std::string("DRIVER={") + getenv("CV_DRIVER") + "};" +
                       OdbcConfig::keys(sandbox().new_refresh_token(), ";");
    std::vector<SQLWCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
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
    EXPECT_EQ(content.str().find(token), std::string::npos) << content.str();  // rotated
    EXPECT_NE(content.str().find("XeroFile"), std::string::npos) << content.str();
}

// Puts a file's content back when it goes out of scope, whatever the test
// did to it in between.
class RestoredFile {
  public:
    explicit RestoredFile(std::string path) : path_(std::move(path)) {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        content_ = s.str();
    }
    ~RestoredFile() { std::ofstream(path_, std::ios::trunc) << content_; }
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
    std::ofstream(config().dir() + "/odbcinst.ini", std::ios::app)
        << "[bke]\ncount=3\nbke1=xero\nbke2=\nbke3=other\n";
    config().write_dsn("XeroBrowse2", sandbox().new_refresh_token());
    SQLCHAR out[512] = {};
    SQLSMALLINT len = 0;
    EXPECT_EQ(SQLBrowseConnect(dbc, (SQLCHAR*)"DSN=XeroBrowse2;UID=u;PWD=p", SQL_NTS, out,
                               sizeof out, &len),
              SQL_NEED_DATA);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "BKE:BKEtarget={xero,other};");
}

}  // namespace
