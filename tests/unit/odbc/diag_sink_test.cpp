// The sinks the handles give the layers below: a statement's posts on the
// statement, answers its metadata-id attribute and checks its deadline; a
// connection's posts on the connection.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "odbc_test_util.h"

namespace {

// A statement's sink writes into that statement's own error header, so records can be read back
// through the normal diagnostic calls. The header is set up again between posts so that each
// return code comes from one post alone.
TEST(DiagSinks, StatementSinkPostsOnTheStatementWithTheComponent) {
    Handles h;
    Handle_Stmt* s = h.s();
    ASSERT_NE(s->diag, nullptr);
    SetupErrorHeader(s->error_header, SQL_SUCCESS);
    // No return code is passed in: the header goes from SQL_SUCCESS to SQL_ERROR with this post,
    // but only to SQL_SUCCESS_WITH_INFO with the 01004 further down.
    s->diag->post("Data Access Multiplexor", 0, "IM001", "DDL operation not supported");
    std::string message;
    EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt, &message), "IM001");
    EXPECT_EQ(message, CV_DIAG_PREFIX "[Data Access Multiplexor]DDL operation not supported");
    EXPECT_EQ(GetReturnCode(s->error_header), SQL_ERROR);

    // A warning keeps the call's outcome a warning; the connection is untouched.
    SetupErrorHeader(s->error_header, SQL_SUCCESS);
    s->diag->post("Xero", 0, "01004", "cut");
    EXPECT_EQ(GetReturnCode(s->error_header), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(ErrorRecordCount(h.d()->error_header), 0);

    ASSERT_NE(h.d()->diag, nullptr);
    // A null component drops the bracketed part, so the text follows the prefix directly.
    h.d()->diag->post(nullptr, 0, "HY000", "General error: DALOpen failed");
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc, &message), "HY000");
    EXPECT_EQ(message, CV_DIAG_PREFIX "General error: DALOpen failed");
}

TEST(DiagSinks, StatementSinkAnswersMetadataIdAndItsDeadline) {
    Handles h;
    Handle_Stmt* s = h.s();
    s->metadata_id = SQL_TRUE;
    EXPECT_TRUE(s->diag->metadata_id());
    s->metadata_id = SQL_FALSE;
    EXPECT_FALSE(s->diag->metadata_id());

    const struct {
        // An absolute time in seconds, not a duration, with 0 for no deadline. The margins of an
        // hour and ten seconds keep a slow run from changing an answer.
        time_t deadline;
        bool passed;
    } cases[] = {{0, false}, {time(nullptr) + 3600, false}, {time(nullptr) - 10, true}};
    for (const auto& c : cases) {
        SetupErrorHeader(s->error_header, SQL_SUCCESS);
        s->timeout_has_been_set = c.deadline;
        EXPECT_EQ(s->diag->deadline_passed(), c.passed) << c.deadline;
        // deadline_passed does more than answer: by the time it returns true it has posted HYT00
        // and turned the outcome into an error. A false answer leaves no record.
        if (c.passed) {
            std::string message;
            EXPECT_EQ(first_state(SQL_HANDLE_STMT, h.stmt, &message), "HYT00");
            EXPECT_EQ(message, CV_DIAG_PREFIX "Timeout Expired");
            EXPECT_EQ(GetReturnCode(s->error_header), SQL_ERROR);
        } else {
            EXPECT_EQ(ErrorRecordCount(s->error_header), 0);
        }
    }
    // The last case left a deadline ten seconds past; it is removed before h releases the
    // statement.
    s->timeout_has_been_set = 0;
}

}  // namespace
