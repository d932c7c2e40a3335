// The backend session's connect sequence: each failure of the connect table
// is posted on the connection with its SQLSTATE and text, and a failed
// connect leaves nothing behind once the session is disconnected and closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dal/dal_attrs.h"
#include "xero/session.h"

namespace {

struct Posted {
    void* handle;
    std::string sqlstate;
    std::string text;
};
std::vector<Posted> g_posted;

int fake_helper(int type, void* info) {
    if (type == HELPER_ERROR) {
        auto* e = static_cast<HELPER_ERROR_STR*>(info);
        g_posted.push_back({e->handle, e->sqlstate, e->txt});
    }
    return 0;
}

int g_dbc;

struct ConnectCase {
    const char* name;
    const char* keys;
    const char* sqlstate;
    const char* text;  // prefix of the message
};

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
        g_posted.clear();
        void* dh = nullptr;
        ASSERT_EQ(BKEOpen(&g_dbc, &dh, fake_helper, nullptr), DAL_SUCCESS);
        DalAttrList attrs;
        attrs.parse(c.keys);
        char out[4096];
        EXPECT_EQ(BKEConnect(dh, &attrs, nullptr, out, 4095), DAL_ERROR) << c.name;
        ASSERT_FALSE(g_posted.empty()) << c.name;
        const Posted& p = g_posted.back();
        EXPECT_EQ(p.handle, &g_dbc) << c.name;
        EXPECT_EQ(p.sqlstate, c.sqlstate) << c.name;
        EXPECT_EQ(p.text.rfind(c.text, 0), 0u) << c.name << ": " << p.text;
        EXPECT_EQ(BKEDisconnect(dh), DAL_SUCCESS);
        EXPECT_EQ(BKEClose(dh), DAL_SUCCESS);
    }
}

TEST(SessionConnect, CapabilityAnswersAndOdbcVersion) {
    void* dh = nullptr;
    ASSERT_EQ(BKEOpen(&g_dbc, &dh, fake_helper, "dsn"), DAL_SUCCESS);
    int v = -5;
    double w = 0;
    EXPECT_EQ(BKEGetInfo(dh, DAL_INFO_GET_QUAL_MASK, &v), DAL_SUCCESS);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(BKEGetInfo(dh, DAL_INFO_OOO_GD, &v), DAL_SUCCESS);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(BKEGetInfo(dh, DAL_INFO_CAN_OR, &v), DAL_SUCCESS);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(BKEGetInfo(dh, DAL_INFO_GET_WEIGHTING, &w), DAL_SUCCESS);
    EXPECT_EQ(w, 1.0);
    v = -5;
    EXPECT_EQ(BKEGetInfo(dh, DAL_INFO_EXCLUDE_PARTIAL_KEY, &v), DAL_SUCCESS);
    EXPECT_EQ(v, -5);  // unanswered: untouched
    EXPECT_EQ(BKESetInfo(dh, BKE_INFO_ODBC_VERSION, reinterpret_cast<void*>(intptr_t(2))),
              DAL_SUCCESS);
    EXPECT_EQ(static_cast<bke_info*>(dh)->required_version, 2);
    EXPECT_EQ(BKEClose(dh), DAL_SUCCESS);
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
    dret.uri = "not a url";
    EXPECT_EQ(driver_test(&dret, text, sizeof text), 1);
    EXPECT_STREQ(text, "unable to extract host from URI");
}

}  // namespace
