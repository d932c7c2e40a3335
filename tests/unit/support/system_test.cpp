// Settings through the installer library (private odbc.ini and odbcinst.ini
// in a temporary directory), threads and semaphores, cursor names, timeouts
// and trace lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/cursor.h"
#include "support/settings.h"
#include "support/threads.h"
#include "support/trace.h"

namespace {

// Owns a fresh directory and deletes it with its contents when it goes out of scope.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array.
        char tmpl[] = "/tmp/cvsuppXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes when the file does not exist.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The installer library keeps the ini paths it first sees for the whole
// process, so every settings test shares one directory, made once.
const std::filesystem::path& ini_dir() {
    // Declared before made, whose initializer uses it, and kept until the process ends.
    static TempDir dir;
    // Initialization of a static runs once, so later calls do not restore the files: values
    // written by one test stay visible to the next.
    static bool made = [] {
        std::filesystem::create_directory(dir.path / "sys");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(dir.path / "sys" / "odbc.ini")
            << "[Xero]\nDriver=CV\nlogging=3\nRefresh_Token=old\n\n[Other]\nlogging=0\n\n"
               "[System]\nlogging=3\nRefresh_Token=old\n";
        std::ofstream(dir.path / "sys" / "odbcinst.ini")
            << "[ODBC]\nTrace=No\n\n[CV]\nDriver=/usr/lib/libcv0.so\n";
        std::ofstream(dir.path / "user.ini") << "[User]\nlogging=1\n";
        setenv("ODBCSYSINI", (dir.path / "sys").c_str(), 1);
        setenv("ODBCINI", (dir.path / "user.ini").c_str(), 1);
        return true;
    }();
    (void)made;
    return dir.path;
}

TEST(Settings, ReadsAndWritesThroughTheInstallerLibrary) {
    const auto& dir = ini_dir();
    RegHandle reg = open_registry();
    ASSERT_NE(reg, nullptr);
    char buf[64];
    // The return value is the length of the text found, 1 for "3".
    EXPECT_EQ(get_profile_string(reg, REG_SECTION_DSN, "Xero", "logging", "9", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "3");
    get_profile_string(reg, REG_SECTION_DSN, "Xero", "missing", "fallback", buf, sizeof buf);
    EXPECT_STREQ(buf, "fallback");
    get_profile_string(reg, REG_SECTION_DSN, nullptr, "logging", "none", buf, sizeof buf);
    EXPECT_STREQ(buf, "none");  // no data source chosen yet
    // From here on, a null section name stands for this data source, so the next lookup finds its
    // logging=0.
    set_dsn(reg, "Other");
    get_profile_string(reg, REG_SECTION_BKE, nullptr, "logging", "none", buf, sizeof buf);
    EXPECT_STREQ(buf, "0");
    get_profile_string(reg, REG_SECTION_DRV, "CV", "Driver", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "/usr/lib/libcv0.so");
    get_profile_string(reg, REG_SECTION_SYSTEM, nullptr, "Trace", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "No");
    // Room for three characters and the terminator; the longer driver path must be cut, not
    // overrun the buffer.
    char tiny[4];
    get_profile_string(reg, REG_SECTION_DRV, "CV", "Driver", "", tiny, sizeof tiny);
    EXPECT_EQ(std::strlen(tiny), 3u);

    ASSERT_EQ(set_profile_string(reg, REG_SECTION_DSN, "Xero", "Refresh_Token", "new-token"), 0);
    get_profile_string(reg, REG_SECTION_DSN, "Xero", "Refresh_Token", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "new-token");
    // Reading the file directly shows that the value reached the disk and is not merely remembered
    // by the library.
    EXPECT_NE(read_file(dir / "sys" / "odbc.ini").find("new-token"), std::string::npos);
    // An unknown section kind is refused with -1.
    EXPECT_EQ(set_profile_string(reg, 99, "Xero", "k", "v"), -1);
    close_registry(reg);
}

TEST(Settings, WritesGoToTheFileThatDefinesTheDataSource) {
    const auto& dir = ini_dir();
    RegHandle reg = open_registry();
    char buf[64];
    ASSERT_EQ(set_profile_string(reg, REG_SECTION_DSN, "System", "Refresh_Token", "rotated"), 0);
    // a user section holding only the token would hide the other keys
    get_profile_string(reg, REG_SECTION_DSN, "System", "logging", "lost", buf, sizeof buf);
    EXPECT_STREQ(buf, "3");
    get_profile_string(reg, REG_SECTION_DSN, "System", "Refresh_Token", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "rotated");
    EXPECT_EQ(read_file(dir / "user.ini").find("System"), std::string::npos);
    ASSERT_EQ(set_profile_string(reg, REG_SECTION_DSN, "User", "Refresh_Token", "mine"), 0);
    EXPECT_NE(read_file(dir / "user.ini").find("mine"), std::string::npos);
    EXPECT_EQ(read_file(dir / "sys" / "odbc.ini").find("mine"), std::string::npos);
    close_registry(reg);
}

namespace {

int fake_reads = 0;
// Returns its own arguments as the value, which lets the test see which file, section and key were
// asked for.
int fake_get(LPCSTR section, LPCSTR key, LPCSTR, LPSTR buf, int size, LPCSTR file) {
    ++fake_reads;
    std::snprintf(buf, static_cast<size_t>(size), "%s/%s/%s", file, section, key);
    return static_cast<int>(std::strlen(buf));
}
// A zero BOOL means failure, which set_profile_string must turn into -1.
BOOL fake_write(LPCSTR, LPCSTR, LPCSTR, LPCSTR) {
    return 0;
}

}  // namespace

TEST(Settings, ReplaceableFunctions) {
    RegHandle reg = open_registry();
    set_ini_function2(reg, fake_get, fake_write);
    char buf[64];
    get_profile_string(reg, REG_SECTION_DSN, "D", "k", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "odbc.ini/D/k");
    EXPECT_EQ(fake_reads, 1);
    EXPECT_EQ(set_profile_string(reg, REG_SECTION_DSN, "D", "k", "v"),
              -1);  // a failed write is reported
    close_registry(reg);
}

namespace {

// Shared by the test and its worker thread, so it has to live until the worker has finished.
struct Job {
    OdbcSemaphore* out = nullptr;
    OdbcSemaphore* go = nullptr;
    std::atomic<int> result{0};
};

// The result is stored before out is signalled, so whoever wakes on out finds 42. In this
// interface, clearing a semaphore is what signals it.
void worker(void* arg) {
    auto* job = static_cast<Job*>(arg);
    thread_wait_on_semaphore(job->go, -1);
    job->result = 42;
    thread_clear_semaphore(job->out);
}

}  // namespace

TEST(Threads, WorkerSignalsCompletion) {
    Job job;
    // Must exist before the thread starts, because the worker waits on it at once. job.out is
    // filled in by odbc_thread_create and is read by the worker only after go is signalled.
    job.go = thread_create_semaphore();
    OdbcThread* thread = nullptr;
    OdbcSemaphore* in = nullptr;
    ASSERT_EQ(odbc_thread_create(&thread, worker, &job, &in, &job.out), 0);
    EXPECT_EQ(thread_wait_on_semaphore(job.out, 10), 1);  // still working: not signalled
    thread_clear_semaphore(job.go);
    EXPECT_EQ(thread_wait_on_semaphore(job.out, -1), 0);
    EXPECT_EQ(thread_wait_on_semaphore(job.out, 0), 0);  // a latch stays signalled
    // The thread is cleaned up before the semaphores it uses are closed.
    thread_cleanup(thread);
    EXPECT_EQ(job.result, 42);
    thread_close_semaphore(in);
    thread_close_semaphore(job.out);
    thread_close_semaphore(job.go);
    EXPECT_EQ(can_connect_async(), 1);
}

TEST(Threads, DeadlineCheck) {
    // The argument is an absolute time, and 0 means no deadline.
    EXPECT_EQ(check_timeout(0), 0);
    EXPECT_NE(check_timeout(time(nullptr) - 1), 0);
    EXPECT_EQ(check_timeout(time(nullptr) + 60), 0);
}

TEST(CursorNames, RegistryOfAConnection) {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    LIST list = nullptr;
    int count = 0;
    // Only their addresses matter: they stand in as statement handles and are never read.
    int s1, s2;
    char a[32], b[32];
    generate_cursor_name(a, sizeof a);
    generate_cursor_name(b, sizeof b);
    EXPECT_EQ(std::strncmp(a, "SQL_CUR", 7), 0);
    EXPECT_STRNE(a, b);
    ASSERT_EQ(insert_cursor_name(&list, &count, pool, &s1, "orders"), 0);
    ASSERT_EQ(insert_cursor_name(&list, &count, pool, &s2, a), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(insert_cursor_name(&list, &count, pool, &s2, "ORDERS"),
              1);  // taken, without regard to case
    // The refused insert must leave the earlier name of s2 in place.
    EXPECT_STREQ(get_cursor_name(list, &s2), a);
    EXPECT_EQ(get_stmt_by_cursor(list, "Orders"), &s1);
    // A statement has one name at a time, so the count stays 2 and "orders" can no longer be
    // found.
    ASSERT_EQ(insert_cursor_name(&list, &count, pool, &s1, "Invoices"), 0);  // renames s1's
    EXPECT_EQ(count, 2);
    EXPECT_EQ(get_stmt_by_cursor(list, "orders"), nullptr);
    // Too long a name gives -1, distinct from the 1 for a name already taken, and s1 keeps its
    // entry, as the removal below shows.
    EXPECT_EQ(insert_cursor_name(&list, &count, pool, &s1,
                                 "a_name_far_longer_than_any_cursor_name_may_be_"
                                 "in_this_driver_really_not_even_in_four_byte_characters"),
              -1);
    EXPECT_EQ(remove_cursor_name(&list, &count, &s1), 0);
    EXPECT_EQ(remove_cursor_name(&list, &count, &s1), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(remove_cursor_name(&list, &count, &s2), 0);
    // Removing the last entry must also reset the caller's list pointer to null.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    cv_mem_release_handle(pool);
}

TEST(Trace, FormatsOdbcDirectives) {
    TempDir dir;
    auto path = dir.path / "trace.log";
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "before tracing");
    ASSERT_EQ(trace_open(path.c_str(), LOG_LEVEL_ENTRY), 0);
    void* handle = reinterpret_cast<void*>(0x1234);
    SQLSMALLINT len = 3;
    // %S takes a text and its length, so 5 cuts "DSN=x;junk" to "DSN=x". %*S takes a pointer to
    // the length instead, giving "abc" for len = 3. %e prints the name of a return code, and %5.2f
    // pads 3.14 to five characters, hence the double space expected below.
    log_message("dir/file.cpp", 7, LOG_LEVEL_ENTRY, "SQLX( %i, %h, %S ) %e %*S %u %s %5.2f%%", -2,
                handle, "DSN=x;junk", 5, SQL_NO_DATA, "abcdef", &len, 7u, "plain", 3.14159);
    log_message("f.cpp", 1, LOG_LEVEL_ERROR, "not at this level");
    trace_close();
    log_message("f.cpp", 2, LOG_LEVEL_ENTRY, "after tracing");
    // Read after trace_close, so the written lines are in the file.
    std::string text = read_file(path);
    EXPECT_NE(text.find("file.cpp:7 SQLX( -2, 0x1234, DSN=x ) SQL_NO_DATA abc 7 plain  3.14%"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("not at this level"), std::string::npos);
    EXPECT_EQ(text.find("after"), std::string::npos);
}

TEST(WorkFiles, CreateWriteSeekRead) {
    TempDir dir;
    FILE* fp = file_create_temp(dir.path.c_str());
    ASSERT_NE(fp, nullptr);
    // The directory entry is already gone, so the file lives only through fp and disappears when
    // it is closed.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));  // unlinked at once
    ASSERT_EQ(file_write(fp, "abcdef", 6), 0);
    // C streams require repositioning between a write and a following read. Offset 2 makes the
    // next three bytes "cde".
    ASSERT_EQ(file_seek(fp, 2, SEEK_SET), 0);
    char buf[4] = {};
    ASSERT_EQ(file_read(fp, buf, 3), 0);
    EXPECT_STREQ(buf, "cde");
    // Only "f" is left, one byte of the three requested, and a partial read counts as failure.
    EXPECT_EQ(file_read(fp, buf, 3), -1);  // short read
    std::fclose(fp);
    EXPECT_EQ(file_create_temp("/nonexistent/dir"), nullptr);
}
