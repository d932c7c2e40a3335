// The C++ sandbox fixture: start, identity fields, control path, stop.
#include "sandbox_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Started by the first test that asks for it and stopped at program exit. The tests share its
// request log, faults and settings, so a test that changes them cleans up or puts them back.
SandboxProcess& sandbox() {
    static SandboxProcess sb;
    return sb;
}

TEST(SandboxFixture, ReportsReadyLine) {
    SandboxProcess& sb = sandbox();
    EXPECT_GT(sb.port, 0);
    EXPECT_GT(sb.control_port, 0);
    EXPECT_NE(sb.port, sb.control_port);
    EXPECT_EQ(sb.base_url, "https://127.0.0.1:" + std::to_string(sb.port));
    ASSERT_FALSE(sb.ca_file.empty());
    EXPECT_EQ(sb.ca_file[0], '/');
    struct stat st {};
    EXPECT_EQ(stat(sb.ca_file.c_str(), &st), 0);
    EXPECT_FALSE(sb.client_id.empty());
    EXPECT_FALSE(sb.client_secret.empty());
    EXPECT_FALSE(sb.refresh_token.empty());
    EXPECT_EQ(sb.tenant_id.size(), 36u);
    EXPECT_EQ(sb.tenant_name, "K\xC5\x8Dwhai Trading Ltd");  // UTF-8 decoded from the JSON line
}

TEST(SandboxFixture, ControlRoutes) {
    SandboxProcess& sb = sandbox();
    sb.reset_requests();
    EXPECT_EQ(sb.requests().find('{'), std::string::npos);  // empty log
    std::string t1 = sb.new_refresh_token();
    std::string t2 = sb.new_refresh_token();
    EXPECT_FALSE(t1.empty());
    EXPECT_NE(t1, t2);
    // Asks for two occurrences, but no API call follows, so the fault is still listed when the
    // next line looks for it.
    sb.fault("503", 2);
    EXPECT_NE(sb.control("GET", "faults").find("\"503\""), std::string::npos);
    sb.clear_faults();
    EXPECT_EQ(sb.control("GET", "faults").find("503"), std::string::npos);
    EXPECT_NE(sb.config("{\"minute_limit\": 7}").find("\"minute_limit\": 7"), std::string::npos);
    // Puts the limit back, because later tests use the same sandbox.
    sb.config("{\"minute_limit\": 60}");
    int status = 0;
    // An HTTP error does not make control() throw; it reaches the caller only through status.
    sb.control("GET", "no-such-route", "", &status);
    EXPECT_EQ(status, 404);
}

TEST(SandboxFixture, InFlightCount) {
    SandboxProcess& sb = sandbox();
    EXPECT_EQ(sb.in_flight(), 0);
    EXPECT_TRUE(sb.wait_in_flight(0));  // already reached: answers at once
}

TEST(SandboxFixture, SeparateInstanceWithArguments) {
    std::string dir;
    {
        // The inner block ends this instance's life before the directory is checked; the path is
        // copied out first, since stop() clears it.
        SandboxProcess sb({"--minute-limit", "3"});
        dir = sb.state_dir();
        // An empty object changes no setting, so the reply shows the limit given on the command
        // line.
        EXPECT_NE(sb.config("{}").find("\"minute_limit\": 3"), std::string::npos);
        EXPECT_NE(sb.port, sandbox().port);
    }
    struct stat st {};
    EXPECT_NE(stat(dir.c_str(), &st), 0);  // state directory removed
}

TEST(SandboxFixture, ParsesEscapes) {
    // Covers an escaped quote and backslash, a bare number kept as text, a two-byte character and
    // a surrogate pair.
    auto m =
        SandboxProcess::parse_flat_json(R"({"a": "x\"y\\z", "b": 12, "c": "\u014d\ud83d\ude00"})");
    EXPECT_EQ(m["a"], "x\"y\\z");
    EXPECT_EQ(m["b"], "12");
    EXPECT_EQ(m["c"], "\xC5\x8D\xF0\x9F\x98\x80");
}

}  // namespace
