// The exception firewall: nothing thrown inside an entry point escapes it.
#include "odbc/frame.h"

#include <stdexcept>

#include "odbc_test_util.h"

namespace {

// guarded runs the callable and turns whatever it throws into a record on the given header.
// Running out of memory has its own state, a standard exception lends its what() text to HY000,
// and a thrown int still ends as HY000.
TEST(Firewall, ExceptionsBecomeDiagnostics) {
    Handles h(false);
    ErrorHeader* eh = h.d()->error_header;
    SetupErrorHeader(eh, 0);
    EXPECT_EQ(guarded(eh, []() -> SQLRETURN { throw std::bad_alloc(); }), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY001");
    // Drops the previous record, so the state read next belongs to this throw alone.
    SetupErrorHeader(eh, 0);
    std::string message;
    EXPECT_EQ(guarded(eh, []() -> SQLRETURN { throw std::runtime_error("reply cut short"); }),
              SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc, &message), "HY000");
    EXPECT_EQ(message, CV_DIAG_PREFIX "General error: reply cut short");
    SetupErrorHeader(eh, 0);
    EXPECT_EQ(guarded(eh, []() -> SQLRETURN { throw 42; }), SQL_ERROR);
    EXPECT_EQ(first_state(SQL_HANDLE_DBC, h.dbc), "HY000");
    EXPECT_EQ(GetReturnCode(eh), SQL_ERROR);
    // Without a handle to post on, only the code comes back.
    EXPECT_EQ(guarded(nullptr, []() -> SQLRETURN { throw std::bad_alloc(); }), SQL_ERROR);
    // Without a throw the callable's own code is passed through, even though the header still
    // holds SQL_ERROR from the throw of 42.
    EXPECT_EQ(guarded(eh, [] { return static_cast<SQLRETURN>(SQL_SUCCESS_WITH_INFO); }),
              SQL_SUCCESS_WITH_INFO);
}

// Handles arrive as untyped pointers, so the compiler cannot catch a mix-up. The casts compare the
// kind at run time and give null on a mismatch.
TEST(Firewall, TagCheckTellsHandleKindsApart) {
    SQLHENV env;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    EXPECT_EQ(as_env(env), env);
    EXPECT_EQ(as_dbc(env), nullptr);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

}  // namespace
