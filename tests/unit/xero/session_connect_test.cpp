// The backend source's connect sequence: each failure of the connect table
// is posted on the connection's sink with its SQLSTATE, text and the driver
// name, and a failed connect leaves nothing behind once the source is
// disconnected and destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_util.h"
#include "xero/backend_source.h"
#include "xero/session.h"

namespace {

// Drives the backend source through connects that must fail, each described by one row holding a
// connection string and the diagnostic it should post. A fresh source and sink serve each row, and
// the source is disconnected afterwards to show that a failed connect can still be closed. The
// other tests need no successful connect either: one reads the capability answers and transaction
// calls of an unconnected source, the other runs the connection test used with dialog data.
// Nothing here reaches a live service, as the network cases aim at a refusing local port.
struct ConnectCase {
    const char* name;
    const char* keys;
    const char* sqlstate;
    const char* text;  // prefix of the message
};

// The rows also fix the order of the checks: with both the refresh token and the client id
// missing, the refresh token is the one reported. The client message appears once a refresh token
// is present.
TEST(SessionConnect, EachFailureOfTheConnectTableIsPostedOnTheConnection) {
    // A closed port on the loopback address: the token endpoint refuses.
    const ConnectCase cases[] = {
        {"empty uri", "uri=;refresh_token=r;client_id=c;client_secret=s", "HY000",
         "Unable to connect without a uri"},
        {"bad uri", "uri=api.xero.com/api.xro/2.0;refresh_token=r;client_id=c;client_secret=s",
         "HY000", "Unable to extract host from uri"},
        {"ftp uri", "uri=ftp://h/x;refresh_token=r;client_id=c;client_secret=s", "HY000",
         "Unable to extract host from uri"},
        {"no refresh token, no client", "uri=https://127.0.0.1:1/api.xro/2.0", "HY000",
         "Refresh Key Required"},
        {"no refresh token, no secret", "uri=https://127.0.0.1:1/api.xro/2.0;client_id=c", "HY000",
         "Refresh Key Required"},
        {"no client secret", "uri=https://127.0.0.1:1/api.xro/2.0;refresh_token=r;client_id=c",
         "HY000", "Clent ID and Client Secret Required"},
        {"no client id", "uri=https://127.0.0.1:1/api.xro/2.0;refresh_token=r;client_secret=s",
         "HY000", "Clent ID and Client Secret Required"},
        {"token endpoint unreachable",
         "uri=https://127.0.0.1:1/api.xro/2.0;refresh_token=r;client_id=c;client_secret=s;"
         "token_uri=https://127.0.0.1:1/connect/token;connections_uri=https://127.0.0.1:1/"
         "connections",
         "HY000", "Failed to obtain Xero auth token: '"},
    };
    for (const auto& c : cases) {
        RecordingSink diag;
        std::unique_ptr<dal::DataSource> source = xero::make_backend_source(nullptr);
        ASSERT_NE(source, nullptr);
        Attrs attrs(c.keys);
        ASSERT_TRUE(attrs.ok()) << c.name;
        char out[4096];
        // The buffer is left uninitialised on purpose of the next check: connect must write an
        // empty string even when it fails.
        EXPECT_EQ(source->connect(attrs.con_str(), diag, out, 4095), DAL_ERROR) << c.name;
        EXPECT_STREQ(out, "") << c.name;
        // Has to be fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(diag.posted.empty()) << c.name;
        const Posted& p = diag.posted.back();
        EXPECT_EQ(p.component, "Corvane Ledgerlink Driver") << c.name;
        EXPECT_EQ(p.native, 0) << c.name;
        EXPECT_EQ(p.sqlstate, c.sqlstate) << c.name;
        // A match at position 0 makes this a prefix test; the token failure goes on with a cause
        // that depends on the system.
        EXPECT_EQ(p.text.rfind(c.text, 0), 0u) << c.name << ": " << p.text;
        EXPECT_EQ(source->disconnect(), DAL_SUCCESS);
    }
}

TEST(SessionConnect, CapabilityAnswersAndOdbcVersion) {
    xero::BackendSource source("dsn");
    ASSERT_TRUE(source.ready());
    dal::SourceInfo info;
    // These six fields start at values other than the expected ones, so an answer that get_info
    // forgot to write would be noticed.
    info.qual_mask = -5;
    info.weighting = 0;
    info.has_numerics = true;
    info.out_of_order_get_data = false;
    info.txn_isolation = 0;
    info.can_or = false;
    EXPECT_EQ(source.get_info(info), DAL_SUCCESS);
    EXPECT_EQ(info.qual_mask, DAL_INFO_QUAL_LIKE);
    EXPECT_EQ(info.weighting, 1.0);
    EXPECT_FALSE(info.has_numerics);
    EXPECT_TRUE(info.out_of_order_get_data);
    EXPECT_EQ(info.txn_isolation, 1);
    EXPECT_FALSE(info.exclude_partial_key);
    EXPECT_TRUE(info.can_or);
    EXPECT_EQ(source.session().required_version, SQL_OV_ODBC3);
    source.set_odbc_version(2);
    EXPECT_EQ(source.session().required_version, 2);
    RecordingSink diag;
    // Both calls succeed without a connection and post nothing.
    EXPECT_EQ(source.start_transaction(diag), DAL_SUCCESS);
    EXPECT_EQ(source.end_transaction(diag, SQL_COMMIT), DAL_SUCCESS);
    EXPECT_TRUE(diag.posted.empty());
}

}  // namespace

namespace {

TEST(SessionConnect, ConnectionTestReportsTheTokenFailure) {
    dialog_ret dret;
    dret.uri = "https://127.0.0.1:1/api.xro/2.0";
    dret.token_uri = "https://127.0.0.1:1/connect/token";
    dret.client_id = "client-id";
    dret.client_secret = "client-secret";
    dret.refresh = "refresh-token";
    char text[512] = {};
    EXPECT_EQ(driver_test(&dret, text, sizeof text), 1);
    EXPECT_EQ(std::string(text).rfind("Failed to obtain Xero auth token: '", 0), 0u) << text;
    // The token address still refuses, yet the message changes: the uri is checked before the
    // token exchange is tried, and the new text replaces the old one in the same buffer.
    dret.uri = "not a url";
    EXPECT_EQ(driver_test(&dret, text, sizeof text), 1);
    EXPECT_STREQ(text, "unable to extract host from URI");
}

}  // namespace
