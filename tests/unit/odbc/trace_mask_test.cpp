// The connection string in the trace: secret values are masked by the
// support library's one masking function, every other pair is written as
// given.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "odbc_test_util.h"
#include "support/trace.h"

namespace {

TEST(Tracing, ConnectionStringSecretsAreMasked) {
    char path[] = "/tmp/cv_trace_mask_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    Handles h(false);
    ASSERT_EQ(trace_open(path, LOG_LEVEL_ENTRY | LOG_LEVEL_ERROR), 0);
    // No uri and no token: the connection fails, after the entry line.
    const char* in = "UID=me;PWD={se;cr}}et};client_secret=cs-42;Refresh_Token=rt-42;X=1";
    SQLCHAR out[256];
    SQLSMALLINT out_len = 0;
    (void)SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)),
                           SQL_NTS, out, sizeof out, &out_len, SQL_DRIVER_NOPROMPT);
    trace_close();
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path);
    EXPECT_NE(text.find("UID=me;PWD=********;client_secret=********;Refresh_Token=********;X=1"),
              std::string::npos)
        << text;
    for (const char* secret : {"se;cr", "et}", "cs-42", "rt-42"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
}

}  // namespace
