// The record file behind static cursors: records written in order and read
// back in any order through a cache smaller than the data, the private
// work file it spills to, and its failures.
#include "engine/spill.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns an empty string on failure, which SetUp turns into a fatal failure. mkdtemp changes its
// argument in place, hence the writable, terminated copy.
std::string make_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cv-spill-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
}

// Descriptors of this process open on files in dir: (kernel's name, mode).
std::vector<std::pair<std::string, unsigned>> open_files_in(const std::string& dir) {
    std::vector<std::pair<std::string, unsigned>> out;
    // Linux lists each open descriptor here as a link to its file. This finds files that no longer
    // have a name in any directory.
    DIR* d = opendir("/proc/self/fd");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[4096];
        // readlink does not terminate its result, so one byte is kept free for the terminator.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        // A prefix test. The slash keeps out a directory whose name merely starts with dir.
        if (std::string(target).rfind(dir + "/", 0) != 0) continue;
        struct stat st {};
        // stat follows the link to the open file itself, so it works after the file was unlinked.
        if (stat(link.c_str(), &st) != 0) continue;
        out.emplace_back(target, static_cast<unsigned>(st.st_mode & 0777));
    }
    closedir(d);
    return out;
}

// Record r: its number in every byte position's low bits, so that any mix-up
// of records or offsets shows.
std::vector<unsigned char> record_of(int64_t r, size_t length) {
    std::vector<unsigned char> rec(length);
    // Example: record 7 starts with 217 (7 x 31) and record 8 with 248. As 31 is odd, the first
    // bytes of records 0 to 255 all differ; numbers 256 apart give the same bytes, so a test
    // should stay below that count.
    for (size_t i = 0; i < length; ++i) rec[i] = static_cast<unsigned char>((r * 31 + i) & 0xFF);
    return rec;
}

class Spill : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ASSERT after this line keeps the test body from running without a directory.
        dir = make_dir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(Spill, RecordsWithinTheCacheNeedNoFile) {
    // The cache holds exactly the five records written, the largest count that needs no eviction.
    engine::SpillRecords file(dir, 40, 5);
    for (int64_t r = 0; r < 5; ++r) ASSERT_EQ(file.write(r, record_of(r, 40).data()), 0);
    std::vector<unsigned char> out(40);
    for (int64_t r = 4; r >= 0; --r) {
        ASSERT_EQ(file.read(r, out.data()), 0);
        EXPECT_EQ(out, record_of(r, 40));
    }
    EXPECT_FALSE(file.spilled());
    EXPECT_TRUE(open_files_in(dir).empty());
}

TEST_F(Spill, RecordsBeyondTheCacheReadBackInAnyOrderFromAPrivateUnlinkedFile) {
    constexpr size_t kLength = 1000;
    constexpr int64_t kRecords = 250;
    {
        // Lives in an inner block so that its destructor runs before the last check, which expects
        // no open descriptor.
        engine::SpillRecords file(dir, kLength, 3);
        for (int64_t r = 0; r < kRecords; ++r)
            ASSERT_EQ(file.write(r, record_of(r, kLength).data()), 0);
        EXPECT_TRUE(file.spilled());
        std::vector<int64_t> order;
        for (int64_t r = 0; r < kRecords; ++r) order.push_back(r);
        // A fixed seed makes a failing order repeatable.
        std::mt19937 shuffle(12345);
        std::shuffle(order.begin(), order.end(), shuffle);
        order.push_back(kRecords - 1);  // the last record written, still only in the cache
        std::vector<unsigned char> out(kLength);
        for (int64_t r : order) {
            ASSERT_EQ(file.read(r, out.data()), 0) << r;
            ASSERT_EQ(out, record_of(r, kLength)) << r;
        }
        auto files = open_files_in(dir);
        ASSERT_EQ(files.size(), 1u);
        // The kernel adds this mark to the link of an open file whose name has been removed.
        EXPECT_NE(files[0].first.find("(deleted)"), std::string::npos);
        EXPECT_NE(files[0].first.find("/rs"), std::string::npos);
        // Readable and writable by the owner only, as the file holds the records' data.
        EXPECT_EQ(files[0].second, 0600u);
        EXPECT_TRUE(std::filesystem::is_empty(dir));
        // Rewriting a record that lives on disk replaces it.
        ASSERT_EQ(file.write(7, record_of(1000, kLength).data()), 0);
        // Reads another record between the rewrite and the check. The new record 7 starts with 24
        // (1000 x 31 modulo 256) where the old one started with 217, so stale data would show.
        ASSERT_EQ(file.read(100, out.data()), 0);
        ASSERT_EQ(file.read(7, out.data()), 0);
        EXPECT_EQ(out, record_of(1000, kLength));
    }
    EXPECT_TRUE(open_files_in(dir).empty());
}

TEST_F(Spill, AWorkDirectoryThatDoesNotExistFailsOnTheFirstEvictionWithErrno) {
    engine::SpillRecords file(dir + "/missing", 16, 2);
    ASSERT_EQ(file.write(0, record_of(0, 16).data()), 0);
    ASSERT_EQ(file.write(1, record_of(1, 16).data()), 0);
    // The cache of two is full, so this write must evict a record and needs the file for the first
    // time. The call reports only -1; error() keeps the errno.
    EXPECT_EQ(file.write(2, record_of(2, 16).data()), -1);
    EXPECT_EQ(file.error(), ENOENT);
}

TEST_F(Spill, ResetForgetsRecordsAndClosesTheFile) {
    // With a cache of one, the second write already spills, so reset() has an open file to close.
    engine::SpillRecords file(dir, 8, 1);
    ASSERT_EQ(file.write(0, record_of(0, 8).data()), 0);
    ASSERT_EQ(file.write(1, record_of(1, 8).data()), 0);
    EXPECT_TRUE(file.spilled());
    file.reset();
    EXPECT_FALSE(file.spilled());
    EXPECT_TRUE(open_files_in(dir).empty());
    std::vector<unsigned char> out(8);
    // After reset() a record written before it is unknown, and reading it is an error rather than
    // old data.
    EXPECT_EQ(file.read(0, out.data()), -1);
}

}  // namespace
