// The refresh-token file: entries per data source and shared, creation with
// owner-only permissions, atomic rewrite and the advisory lock.
#include "xero/token_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "xero/auth.h"

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/cv_tokens_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

std::string stored(const std::string& file, const char* dsn, int shared) {
    std::string t;
    update_refresh_from_reg_file(nullptr, dsn, file.c_str(), t, shared);
    return t;
}

}  // namespace

TEST(TokenStore, EntriesAreIndependent) {
    TempDir d;
    std::string file = d.path + "/tokens.xml";
    EXPECT_EQ(stored(file, "A", 0), "");
    ASSERT_EQ(update_refresh_file("A", file.c_str(), "ta1", 0), 1);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(update_refresh_file("B", file.c_str(), "tb1", 0), 1);
    ASSERT_EQ(update_refresh_file("", file.c_str(), "ts1", 1), 1);
    ASSERT_EQ(update_refresh_file("B", file.c_str(), "tb2&<x>", 0), 1);
    EXPECT_EQ(stored(file, "A", 0), "ta1");
    EXPECT_EQ(stored(file, "B", 0), "tb2&<x>");
    EXPECT_EQ(stored(file, "anything", 1), "ts1");
    EXPECT_EQ(stored(file, "C", 0), "");
    // Names are compared literally, quotes and all.
    ASSERT_EQ(update_refresh_file("q'\"] | //dsn[@name='A", file.c_str(), "tq", 0), 1);
    EXPECT_EQ(stored(file, "q'\"] | //dsn[@name='A", 0), "tq");
    EXPECT_EQ(stored(file, "A", 0), "ta1");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<refresh_tokens><dsn name=\"A\"><refresh_token>ta1</refresh_token></dsn>"),
              std::string::npos)
        << text;
    // No temporary files are left beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(d.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(TokenStore, SymlinkedFileIsRewrittenWhereItLives) {
    TempDir d;
    std::string real = d.path + "/real.xml", link = d.path + "/link.xml";
    ASSERT_EQ(update_refresh_file("A", real.c_str(), "one", 0), 1);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(update_refresh_file("A", link.c_str(), "two", 0), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(stored(real, "A", 0), "two");
}

TEST(TokenStore, BrokenFileIsReplacedNotFatal) {
    TempDir d;
    std::string file = d.path + "/tokens.xml";
    std::ofstream(file) << "<refresh_tokens><dsn name=";
    EXPECT_EQ(stored(file, "A", 0), "");
    EXPECT_EQ(update_refresh_file("A", file.c_str(), "new", 0), 1);
    EXPECT_EQ(stored(file, "A", 0), "new");
    // A directory that cannot be written (even by root, who could but is
    // not meant to): 2, and why.
    std::string ro = d.path + "/ro";
    mkdir(ro.c_str(), 0500);
    int error = 0;
    EXPECT_EQ(update_refresh_file("A", (ro + "/t.xml").c_str(), "x", 0, &error), 2);
    EXPECT_EQ(error, EACCES);
    // So does a read-only file in a writable one: it is not replaced.
    std::string ro_file = d.path + "/ro.xml";
    ASSERT_EQ(update_refresh_file("A", ro_file.c_str(), "kept", 0), 1);
    chmod(ro_file.c_str(), 0400);
    EXPECT_EQ(update_refresh_file("A", ro_file.c_str(), "new", 0, &error), 2);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(stored(ro_file, "A", 0), "kept");
    EXPECT_EQ(update_refresh_file("A", (d.path + "/missing/dir/t.xml").c_str(), "x", 0), 2);
}

TEST(TokenStore, LockExcludesOtherProcesses) {
    TempDir d;
    std::string file = d.path + "/tokens.xml";
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    auto lock = std::make_unique<TokenFileLock>(file);
    ASSERT_TRUE(lock->locked());
    pid_t pid = fork();
    if (pid == 0) {
        TokenFileLock child(file);  // waits for the parent
        char c = 'x';
        (void)!write(pipefd[1], &c, 1);
        _exit(0);
    }
    close(pipefd[1]);
    pollfd p{pipefd[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 200), 0);  // child still waiting
    lock.reset();
    EXPECT_EQ(poll(&p, 1, 5000), 1);
    int status;
    waitpid(pid, &status, 0);
    close(pipefd[0]);
}

TEST(TokenStore, LockFileIsPrivateAndNeverALink) {
    TempDir d;
    const std::string file = d.path + "/tokens.xml", lock = file + ".lock";
    {
        TokenFileLock l(file);
        ASSERT_TRUE(l.locked());
        struct stat st;
        ASSERT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A lock file widened meanwhile is made private again.
    chmod(lock.c_str(), 0666);
    {
        TokenFileLock l(file);
        EXPECT_TRUE(l.locked());
        struct stat st;
        ASSERT_EQ(stat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A link planted where the lock file goes is not followed: its target is
    // neither created nor touched, and the lock is not had.
    const std::string other = d.path + "/other.xml", planted = other + ".lock";
    const std::string target = d.path + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
    {
        TokenFileLock l(other);
        EXPECT_FALSE(l.locked());
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    // A lock file of another user is not used either.
    if (geteuid() == 0) {
        const std::string theirs = d.path + "/theirs.xml";
        std::ofstream(theirs + ".lock") << "";
        ASSERT_EQ(chown((theirs + ".lock").c_str(), 65534, 65534), 0);
        TokenFileLock l(theirs);
        EXPECT_FALSE(l.locked());
    }
}

TEST(TokenStore, SharedFlagWords) {
    for (const char* yes : {"yes", "TRUE", "1"}) EXPECT_EQ(xero_shared_flag(yes), 1) << yes;
    for (const char* no : {"", "0", "no", "on", "2"}) EXPECT_EQ(xero_shared_flag(no), 0) << no;
    EXPECT_EQ(xero_make_state().size(), 32u);
    EXPECT_NE(xero_make_state(), xero_make_state());
}
