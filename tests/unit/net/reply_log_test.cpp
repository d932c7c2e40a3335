// XML and error reply decoding, the log formatter, packet dumps and the
// memory ring. (The masking every log line goes through is the support
// library's mask_secrets, tested there.)
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "net/encode.h"
#include "net/http.h"
#include "net/log.h"
#include "net/xml.h"

namespace {

// Builds a reply without a connection. body_len is set by hand and must match the body. The
// callers pass .get() of the temporary, which lives until the end of the full call expression.
ResponsePtr reply(int code, const char* reason, const std::string& body) {
    auto r = xero_new_response(nullptr);
    r->reply_code = code;
    r->reply_text = reason;
    r->body = body;
    r->body_len = static_cast<int>(body.size());
    return r;
}

// A file that cannot be opened gives an empty string, so searching in it finds nothing.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Passes its arguments on to xero_vsprintf, which has conversions of its own that printf lacks.
// The compiler does not check them, so each argument must have exactly the type its conversion
// reads. The buffer holds 256 bytes.
std::string fmt(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    xero_vsprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

}  // namespace

TEST(Reply, DecodeQueryReply) {
    QueryReplyPtr q;
    ASSERT_EQ(xero_response_decode_query_reply(
                  reply(200, "OK",
                        "<Response><Invoices><Invoice><ID>1</ID></Invoice></Invoices></Response>")
                      .get(),
                  q),
              0);
    xmlXPathObjectPtr set = getnodeset(q->doc, "/Response/Invoices/Invoice");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nodesetval->nodeNr, 1);
    // The node set belongs to the caller and is freed on its own, while the document stays with q.
    xmlXPathFreeObject(set);
    // A path that matches nothing gives a null pointer, not an empty set, so callers must test it
    // before looking at nodesetval.
    EXPECT_EQ(getnodeset(q->doc, "/Response/Contacts"), nullptr);
    QueryReplyPtr bad;
    EXPECT_EQ(xero_response_decode_query_reply(reply(200, "OK", "<Response><unclosed>").get(), bad),
              -1);
    // A body that does not parse leaves the result pointer empty.
    EXPECT_FALSE(bad);
    EXPECT_EQ(xero_response_decode_text_reply("<a/>", bad), 0);
}

TEST(Reply, DecodeErrorReplies) {
    // The expected texts show the order of choice: Type is used as the code when there is one,
    // otherwise Status; without a usable body the code is built from the HTTP status and the
    // message is the reason text. Several validation messages are joined with a comma and a space.
    struct Case {
        int code;
        std::string body;
        std::string ecode, message, detail;
    } cases[] = {
        {404, "", "Code 404", "Reason", "no further details"},
        {500, "<oops", "Code 500 - XML return invalid", "Reason", "no further details"},
        {400,
         "<ApiException><ErrorNumber>10</ErrorNumber><Type>ValidationException</Type>"
         "<Message>A validation exception occurred</Message><Elements><DataContractBase>"
         "<ValidationErrors><ValidationError><Message>A</Message></ValidationError>"
         "<ValidationError><Message>B</Message></ValidationError></ValidationErrors>"
         "</DataContractBase></Elements></ApiException>",
         "ValidationException", "A validation exception occurred", "A, B"},
        {401,
         "<ApiException><Status>401</Status><Title>Unauthorized</Title><Detail>expired</Detail></"
         "ApiException>",
         "401", "Unauthorized", "expired"},
        {400,
         "<ApiException><ErrorNumber>20</ErrorNumber><Type>T</Type><Message>M</Message></"
         "ApiException>",
         "T", "M", "no further details"},
    };
    for (const auto& c : cases) {
        FaultReplyPtr f;
        // Returns 0 even for an empty or broken body, since the HTTP status alone still makes a
        // usable error.
        ASSERT_EQ(xero_response_decode_xml_reply(reply(c.code, "Reason", c.body).get(), f), 0);
        EXPECT_EQ(f->exceptionCode, c.ecode);
        EXPECT_EQ(f->exceptionMessage, c.message);
        EXPECT_EQ(f->exceptionDetail, c.detail);
    }
    FaultReplyPtr f;
    // The body here is a name=value list instead of XML. The second name is in capitals and its
    // value percent-encoded: names match regardless of case and values are decoded.
    ASSERT_EQ(
        xero_response_decode_fault_reply(
            reply(401, "", "oauth_problem=token_expired&OAUTH_PROBLEM_ADVICE=renew%20it").get(), f),
        0);
    EXPECT_EQ(f->exceptionCode, "token_expired");
    EXPECT_EQ(f->exceptionMessage, "renew it");
}

TEST(Log, Formatter) {
    // Bytes outside ASCII are written as \x and two hex digits, and a null string becomes a word
    // instead of a crash.
    EXPECT_EQ(fmt("%s|%s", "caf\xE9", static_cast<const char*>(nullptr)), "caf\\xE9|null");
    // %q reads two arguments, pointer and length. Length 3 shows the first three characters; -3 is
    // SQL_NTS, a text that runs to its terminator.
    EXPECT_EQ(fmt("%q %q", "abcdef", 3, "xy", -3), "'abc'[3] 'xy'[SQL_NTS]");
    EXPECT_EQ(fmt("%q", static_cast<const char*>(nullptr), -3), "(nul)[SQL_NTS]");
    // 16-bit units ending in a zero, as -3 is passed for the length below.
    const uint16_t wide[] = {'h', 0xE9, 0};
    EXPECT_EQ(fmt("%Q", wide, -3), "'h\\x00E9'[SQL_NTS]");
    auto w = xero_create_string_from_cstr("ws");
    EXPECT_EQ(fmt("%S|%S", w.get(), static_cast<const w_string*>(nullptr)), "ws|(nul)");
    // %l and %u read 64-bit values here, so the arguments are cast. The cast on 1 has to come
    // before the shift, as shifting an int by 40 is undefined.
    EXPECT_EQ(fmt("%d %x %X %l %u %c %%", -5, 255, 255, static_cast<int64_t>(1) << 40,
                  static_cast<int64_t>(7), 'z'),
              "-5 ff FF 1099511627776 7 z %");
    // Known return codes are shown by name, others as plain numbers.
    EXPECT_EQ(fmt("%r %r %r %r %r", 0, 1, 100, -1, 42),
              "SQL_SUCCESS SQL_SUCCESS_WITH_INFO SQL_NO_DATA SQL_ERROR 42");
    // An unknown conversion prints nothing and reads no argument.
    EXPECT_EQ(fmt("[%y]"), "[]");
    char small[30];
    // 31 characters do not fit in 30 bytes. The text is cut well before the end of the buffer and
    // the dots show that something is missing.
    xero_sprintf(small, sizeof small, "%s", "0123456789012345678901234567890");
    EXPECT_EQ(std::string(small), "0123456789...");
}

TEST(Log, FileOutputPacketDumpAndProcessName) {
    // The process id in the name keeps test processes that run at the same time apart.
    std::string dir =
        std::filesystem::temp_directory_path() / ("cv_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto ctx = xero_new_context();
    std::string path = dir + "/trace.log";
    xero_logging_file(ctx.get(), path.c_str());
    EXPECT_EQ(xero_logging_state(ctx.get(), 31), 0);
    log_msg(ctx.get(), "unit.cpp", 7, LOG_DETAIL, "hello %d", 5);
    log_msg(ctx.get(), "unit.cpp", 8, LOG_ADDITIONAL, "more");
    // 20 bytes without the terminator: one full dump row of 16 and a second row of 4 that starts
    // with two unprintable bytes.
    const char packet[] = "0123456789ABCDEF\x01\x02xy";
    log_pkt(ctx.get(), "unit.cpp", 9, LOG_DETAIL, packet, 20, "Send %d", 20);
    std::string text = slurp(path);
    EXPECT_NE(text.find("(XEROCONTEXT)]\n\t\tDETAIL:\t hello 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t+\t more\n"), std::string::npos);
    // A row shows 16 bytes at three columns each. The second row lacks 12 bytes, so 12 x 3 = 36
    // spaces keep its text column under the first one's. Unprintable bytes appear as dots.
    EXPECT_NE(
        text.find("          30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46   0123456789ABCDEF\n"
                  "          01 02 78 79 " +
                  std::string(36, ' ') + "  ..xy\n"),
        std::string::npos)
        << text;
    // Traces can hold business data, so other users must not be able to read the file.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    // 63 is the 31 used before plus 32, which sends the lines to a file with a suffix of two
    // 8-digit hex numbers. In this test both are the process id.
    xero_logging_state(ctx.get(), 63);
    log_msg(ctx.get(), "unit.cpp", 10, LOG_DETAIL, "per process");
    char name[64];
    snprintf(name, sizeof name, ".%08X.%08X", static_cast<unsigned>(getpid()),
             static_cast<unsigned>(getpid()));
    EXPECT_NE(slurp(path + name).find("per process"), std::string::npos);
    // Without a file name the trace goes to standard error.
    xero_logging_file(ctx.get(), "");
    xero_logging_state(ctx.get(), 31);
    std::string err_path = dir + "/stderr.txt";
    // Keeps the real standard error so that it can be put back. No ASSERT may stand between here
    // and the restoring dup2, or a failure would leave descriptor 2 on the file.
    int saved = dup(2);
    FILE* f = fopen(err_path.c_str(), "w");
    dup2(fileno(f), 2);
    log_msg(ctx.get(), "unit.cpp", 12, LOG_ENTRY, "to stderr");
    dup2(saved, 2);
    close(saved);
    fclose(f);
    EXPECT_NE(slurp(err_path).find("ENTRY:\t to stderr\n"), std::string::npos);
    // Sets the file again so that a line written by mistake would land where the last check looks.
    xero_logging_file(ctx.get(), path.c_str());
    // A mode that is not enabled writes nothing.
    xero_logging_state(ctx.get(), LOG_ERROR);
    log_msg(ctx.get(), "unit.cpp", 11, LOG_DETAIL, "hidden");
    EXPECT_EQ(slurp(path).find("hidden"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(Log, RingKeepsTheNewestLines) {
    std::string dir =
        std::filesystem::temp_directory_path() / ("cv_ring_full_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/ring.log";
    auto ctx = xero_new_context();
    xero_logging_file(ctx.get(), path.c_str());
    xero_logging_state(ctx.get(), 95);
    dump_log();  // start empty, remembering this context's file
    // Removes what the first dump wrote, so the text read below comes from the second dump alone.
    std::filesystem::remove(path);
    char line[32];
    for (int i = 0; i < 100000; i++) {
        snprintf(line, sizeof line, "line %d.", i);
        write_log_buf(ctx.get(), line);
    }
    EXPECT_EQ(xero_log_ring_size(), 99999u);
    dump_log();
    std::string text = slurp(path);
    EXPECT_EQ(text.find("line 0."), std::string::npos);
    EXPECT_NE(text.find("line 1.\n"), std::string::npos);
    EXPECT_NE(text.find("line 99999.\n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(Log, MemoryRingDumpsOnErrorAndSignal) {
    std::string dir =
        std::filesystem::temp_directory_path() / ("cv_ring_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/ring.log";
    auto ctx = xero_new_context();
    xero_logging_file(ctx.get(), path.c_str());
    // 95 is 31 plus 64. In this mode lines collect in memory and reach the file only with a dump,
    // hence the check below that no file exists yet.
    xero_logging_state(ctx.get(), 95);
    log_msg(ctx.get(), "u.cpp", 1, LOG_DETAIL, "first line");
    log_pkt(ctx.get(), "u.cpp", 2, LOG_DETAIL, "abc", 3, "packet");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(xero_log_ring_size(), 5u);  // message; packet header, blank, one line, blank
    // A line of class LOG_ERROR is added first and then causes the dump, so it appears in the file
    // after the lines that led to it.
    log_msg(ctx.get(), "u.cpp", 3, LOG_ERROR, "boom");
    std::string text = slurp(path);
    size_t start = text.find("*   Start of log dump");
    ASSERT_NE(start, std::string::npos);
    EXPECT_LT(text.find("first line"), text.find("boom"));
    EXPECT_NE(text.find("CVSQLODBC:"), std::string::npos);
    EXPECT_NE(text.find("*   End of log dump"), std::string::npos);
    // A dump empties the ring, so the next one does not repeat these lines.
    EXPECT_EQ(xero_log_ring_size(), 0u);

    // SIGUSR1 asks for a dump, written at the next log call.
    log_msg(ctx.get(), "u.cpp", 4, LOG_DETAIL, "before signal");
    // By default SIGUSR1 ends the process, so the logging code must have installed its handler
    // before this line. raise returns only after the handler has run.
    raise(SIGUSR1);
    log_msg(ctx.get(), "u.cpp", 5, LOG_DETAIL, "after signal");
    text = slurp(path);
    EXPECT_NE(text.find("before signal"), std::string::npos);
    // The pending dump is written before the new line enters the ring, so that line is not in the
    // file and is the one left in memory.
    EXPECT_EQ(text.find("after signal"), std::string::npos);
    EXPECT_EQ(xero_log_ring_size(), 1u);
    // The ring is shared by the whole process, so it is emptied for later tests. This has to come
    // before the directory is removed, because the dump still writes to the file in it.
    dump_log();
    std::filesystem::remove_all(dir);
}
