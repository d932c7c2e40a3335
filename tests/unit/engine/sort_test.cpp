// The external merge sort on records of value images: the order of keys,
// runs spilled and merged, duplicate removal, push-back, the deadline and
// the work files. Expected orders are written out by hand.
#include "engine/sort.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/mem.h"
#include "support/value.h"

namespace {

using engine::Sort;
using engine::SORTkey;
using engine::WorkSettings;

// Record: an INTEGER image (key), a text image (second key), a 4-byte tag.
constexpr int INT_ROOM = DM_HEADER_SIZE + 4;
// Room for the image header and 8 bytes of text. The longest text in these tests, "été", takes 5
// bytes in UTF-8.
constexpr int TEXT_ROOM = DM_HEADER_SIZE + 8;
// The key image lies at 0, the text at INT_ROOM and the tag in the last 4 bytes. No sort key
// covers the tag, so it tells which of several records with equal keys came out.
constexpr int REC_LEN = INT_ROOM + TEXT_ROOM + 4;

// Scope guard for a value pool: the values record() makes stay alive until it returns, and the
// pool is then released on every path out.
struct Pool {
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    ~Pool() { cv_mem_release_handle(pool); }
};

// With null_number set, number is ignored. The checks inside are EXPECT and not ASSERT because a
// gtest ASSERT cannot be used in a function that returns a value.
std::vector<char> record(int number, const char* text, int tag, bool null_number = false) {
    Pool p;
    // Zero filled, so the bytes that a short image leaves untouched are the same in every record.
    std::vector<char> rec(REC_LEN, 0);
    Value* v = NewValue(p.pool);
    if (null_number) {
        // No setter runs on this path, so the type is set by hand. The NULL image then has the
        // same type as the integer key it is compared under.
        v->data_type = VALUE_TYPE_INTEGER;
        v->isnull = -1;
    } else {
        set_value_to_int(v, number);
    }
    EXPECT_EQ(value_to_dm(v, rec.data(), INT_ROOM), 0);
    Value* t = NewValue(p.pool);
    EXPECT_EQ(set_value_to_string(t, text, static_cast<int>(std::strlen(text))), 0);
    EXPECT_EQ(value_to_dm(t, rec.data() + INT_ROOM, TEXT_ROOM), 0);
    std::memcpy(rec.data() + INT_ROOM + TEXT_ROOM, &tag, 4);
    return rec;
}

// Reads back what record() stored last. The copy through memcpy works whatever the alignment of
// the offset.
int tag_of(const std::vector<char>& rec) {
    int tag = 0;
    std::memcpy(&tag, rec.data() + INT_ROOM + TEXT_ROOM, 4);
    return tag;
}

// The fields are type, offset, length and direction. Both number keys cover the same bytes and
// differ only in direction; the text key starts where the number image ends.
const SORTkey NUMBER_ASC{VALUE_TYPE_INTEGER, 0, INT_ROOM, engine::SORT_ASCENDING};
const SORTkey NUMBER_DESC{VALUE_TYPE_INTEGER, 0, INT_ROOM, engine::SORT_DESCENDING};
const SORTkey TEXT_ASC{VALUE_TYPE_STRING, INT_ROOM, TEXT_ROOM, engine::SORT_ASCENDING};

// A fresh, empty work directory, removed afterwards.
struct WorkDir {
    std::string path;
    WorkDir() {
        // mkdtemp writes the final name over the X's, so the template must be a writable array and
        // not a string literal.
        char templ[] = "/tmp/cv_sort_test.XXXXXX";
        path = mkdtemp(templ);
    }
    // rmdir removes only an empty directory. The tests declare the WorkDir before the Sort, so the
    // Sort is destroyed first and has closed its files by then.
    ~WorkDir() { rmdir(path.c_str()); }
    // Counts names, not open files: a work file that was unlinked while still open does not show
    // here.
    int entries() const {
        int n = 0;
        DIR* d = opendir(path.c_str());
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        closedir(d);
        return n;
    }
};

// Settings whose line buffer holds `lines` lines for the given keys.
WorkSettings settings(const WorkDir& dir, int lines, int key_bytes, int cache = 30) {
    WorkSettings s;
    s.dir = dir.path;
    // One line is taken as the key bytes plus 12, so 2 lines for the number key give 2 x (INT_ROOM
    // + 12) bytes. If the engine's line layout changes, this sum must follow, or the run counts
    // expected below no longer hold.
    s.memory_bytes = static_cast<long long>(lines) * (key_bytes + 8 + 4);
    s.cache_records = cache;
    return s;
}

// Reads to the end and returns the tags in output order. The code that stops the loop must be
// ERR_SORT_END, so a read error halfway fails the test instead of passing for a short result. Call
// it only after execute() has succeeded.
std::vector<int> drain(Sort& sort) {
    std::vector<int> tags;
    std::vector<char> rec(REC_LEN);
    int rc;
    while ((rc = sort.get(rec.data())) == engine::SORT_NOERROR) tags.push_back(tag_of(rec));
    EXPECT_EQ(rc, engine::ERR_SORT_END);
    return tags;
}

TEST(Sort, RecordsInOrderNeedNoRunFile) {
    WorkDir dir;
    std::unique_ptr<Sort> sort;
    SORTkey keys[] = {NUMBER_ASC};
    ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, settings(dir, 100, INT_ROOM), nullptr, &sort), 0);
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(sort->put(record(i * 10, "x", i).data()), 0);
    ASSERT_EQ(sort->execute(), 0) << sort->error();
    // Five records never fill the 100-line buffer, so nothing has to be spilled.
    EXPECT_EQ(sort->runs(), 0);
    EXPECT_EQ(drain(*sort), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(dir.entries(), 0);
}

TEST(Sort, TwoLineBufferSpillsThreeRunsAndMerges) {
    WorkDir dir;
    std::unique_ptr<Sort> sort;
    SORTkey keys[] = {NUMBER_ASC};
    // A buffer of two lines and a record cache of one: both the runs and the records themselves
    // have to go to disk.
    ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, settings(dir, 2, INT_ROOM, 1), nullptr, &sort), 0);
    // numbers 50, 10, 40, 30, 20 tagged 1..5
    const int numbers[] = {50, 10, 40, 30, 20};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(sort->put(record(numbers[i], "x", i + 1).data()), 0);
    ASSERT_EQ(sort->execute(), 0) << sort->error();
    // Two lines a run: 50 and 10, then 40 and 30, then 20 alone, which makes three runs for five
    // records.
    EXPECT_EQ(sort->runs(), 3);
    EXPECT_TRUE(sort->record_file_on_disk());
    // By number: 10 (tag 2), 20 (tag 5), 30 (tag 4), 40 (tag 3), 50 (tag 1).
    EXPECT_EQ(drain(*sort), (std::vector<int>{2, 5, 4, 3, 1}));
    // Every work file was unlinked when it was made.
    EXPECT_EQ(dir.entries(), 0);
}

TEST(Sort, DuplicateKeysDroppedInMemoryAndWhenMerged) {
    // (number, text, tag); the key is the number and the text, the tag differs.
    struct Row {
        int number;
        const char* text;
        int tag;
    };
    // No two neighbours have equal keys, so a run of two lines holds no duplicate in itself. With
    // the small buffer the equal records meet only when runs are merged.
    const Row rows[] = {{2, "b", 1}, {1, "a", 2}, {2, "b", 3}, {1, "a", 4},
                        {2, "a", 5}, {1, "a", 6}, {3, "c", 7}};
    // 100 lines keep all seven records in memory; 2 lines force runs. Both ways must drop the same
    // duplicates.
    for (int lines : {100, 2}) {
        SCOPED_TRACE(lines);
        WorkDir dir;
        std::unique_ptr<Sort> sort;
        SORTkey keys[] = {NUMBER_ASC, TEXT_ASC};
        ASSERT_EQ(Sort::begin(REC_LEN, engine::SORT_NO_DUPLICATES, keys,
                              settings(dir, lines, INT_ROOM + TEXT_ROOM), nullptr, &sort),
                  0);
        for (const Row& r : rows) ASSERT_EQ(sort->put(record(r.number, r.text, r.tag).data()), 0);
        ASSERT_EQ(sort->execute(), 0) << sort->error();
        EXPECT_EQ(sort->runs() > 0, lines == 2);
        std::vector<int> tags = drain(*sort);
        // (1,a) (2,a) (2,b) (3,c): one record each, whichever of the equal ones.
        ASSERT_EQ(tags.size(), 4u);
        // Tags 2, 4 and 6 share the key (1,a) and tags 1 and 3 share (2,b). Which of them survives
        // is left open, so the test accepts each.
        EXPECT_TRUE(tags[0] == 2 || tags[0] == 4 || tags[0] == 6);
        EXPECT_EQ(tags[1], 5);
        EXPECT_TRUE(tags[2] == 1 || tags[2] == 3);
        EXPECT_EQ(tags[3], 7);
    }
}

TEST(Sort, DescendingKeyReversesOnlyThatKey) {
    // Five records fit in 100 lines but not in 3, so the direction of each key is tested in the
    // memory sort and again in the merge.
    for (int lines : {100, 3}) {
        SCOPED_TRACE(lines);
        WorkDir dir;
        std::unique_ptr<Sort> sort;
        // The first key in the array decides first. By number alone, descending, the tags would
        // come out as 5, 2, 3, 1, 4; with the text in front, both "b" records follow all the "a"
        // records.
        SORTkey keys[] = {TEXT_ASC, NUMBER_DESC};
        ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, settings(dir, lines, INT_ROOM + TEXT_ROOM), nullptr,
                              &sort),
                  0);
        ASSERT_EQ(sort->put(record(1, "b", 1).data()), 0);
        ASSERT_EQ(sort->put(record(3, "a", 2).data()), 0);
        ASSERT_EQ(sort->put(record(2, "b", 3).data()), 0);
        ASSERT_EQ(sort->put(record(0, "a", 4, true).data()), 0);  // NULL number
        ASSERT_EQ(sort->put(record(5, "a", 5).data()), 0);
        ASSERT_EQ(sort->execute(), 0) << sort->error();
        // "a": 5, 3, NULL (NULL is lowest, so last when descending); "b": 2, 1.
        EXPECT_EQ(drain(*sort), (std::vector<int>{5, 2, 4, 3, 1}));
    }
}

TEST(Sort, NullsFirstAscendingAndTextByBytes) {
    WorkDir dir;
    std::unique_ptr<Sort> sort;
    SORTkey keys[] = {NUMBER_ASC, TEXT_ASC};
    ASSERT_EQ(
        Sort::begin(REC_LEN, 0, keys, settings(dir, 100, INT_ROOM + TEXT_ROOM), nullptr, &sort), 0);
    // The hex escapes are the UTF-8 bytes of the word. The letter t is no hex digit, so it ends
    // the escape before it.
    ASSERT_EQ(sort->put(record(1, "\xc3\xa9t\xc3\xa9", 1).data()), 0);  // "été"
    ASSERT_EQ(sort->put(record(1, "zoo", 2).data()), 0);
    ASSERT_EQ(sort->put(record(0, "a", 3, true).data()), 0);
    // Guards the sign: compared as unsigned, the bits of -7 would be a huge number and sort after
    // 1.
    ASSERT_EQ(sort->put(record(-7, "a", 4).data()), 0);
    ASSERT_EQ(sort->put(record(1, "Zoo", 5).data()), 0);
    ASSERT_EQ(sort->execute(), 0) << sort->error();
    // NULL, -7, then 1 with "Zoo" (0x5A) < "zoo" (0x7A) < "été" (0xC3...).
    EXPECT_EQ(drain(*sort), (std::vector<int>{3, 4, 5, 2, 1}));
}

TEST(Sort, PushedRecordComesBackNext) {
    WorkDir dir;
    std::unique_ptr<Sort> sort;
    SORTkey keys[] = {NUMBER_ASC};
    // Three records against two lines, so the push-back is tried on a sort that had to spill.
    ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, settings(dir, 2, INT_ROOM), nullptr, &sort), 0);
    for (int i : {3, 1, 2}) ASSERT_EQ(sort->put(record(i, "x", i).data()), 0);
    ASSERT_EQ(sort->execute(), 0) << sort->error();
    std::vector<char> rec(REC_LEN);
    ASSERT_EQ(sort->get(rec.data()), 0);
    EXPECT_EQ(tag_of(rec), 1);
    ASSERT_EQ(sort->get(rec.data()), 0);
    EXPECT_EQ(tag_of(rec), 2);
    // Record 2 has already been read and is handed back. The next get() must return it again
    // before going on to 3, without losing or repeating either.
    ASSERT_EQ(sort->push(rec.data()), 0);
    EXPECT_EQ(drain(*sort), (std::vector<int>{2, 3}));
}

TEST(Sort, DeadlinePassingDuringTheMergeEndsTheSort) {
    WorkDir dir;
    std::unique_ptr<Sort> sort;
    SORTkey keys[] = {NUMBER_ASC};
    // The deadline passes after the runs are written: at the merge.
    int checks = 0;
    bool expired = false;
    // Captures by reference, so setting expired later is seen by the sort even if it holds its own
    // copy of the lambda.
    auto deadline = [&] {
        ++checks;
        return expired;
    };
    ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, settings(dir, 2, INT_ROOM), deadline, &sort), 0);
    // While expired is false every put() must succeed, though the deadline is asked many times:
    // 10000 records through two lines make thousands of runs.
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(sort->put(record(i % 97, "x", i).data()), 0);
    EXPECT_GT(checks, 0);  // checked at every spilled run
    expired = true;
    EXPECT_EQ(sort->execute(), engine::ERR_SORT_TIMEOUT);
    // The Sort object still exists here, so the directory is clean after a failed sort without
    // waiting for the destructor.
    EXPECT_EQ(dir.entries(), 0);
}

TEST(Sort, BadArguments) {
    WorkDir dir;
    std::unique_ptr<Sort> sort;
    // Starts 4 bytes before the end of the record and is INT_ROOM long, so it reaches
    // DM_HEADER_SIZE bytes past the end.
    SORTkey outside[] = {{VALUE_TYPE_INTEGER, REC_LEN - 4, INT_ROOM, 0}};
    // A sort without keys is refused.
    EXPECT_EQ(Sort::begin(REC_LEN, 0, {}, settings(dir, 2, 16), nullptr, &sort),
              engine::ERR_SORT_BADARG);
    EXPECT_EQ(Sort::begin(0, 0, outside, settings(dir, 2, 16), nullptr, &sort),
              engine::ERR_SORT_BADARG);
    EXPECT_EQ(Sort::begin(REC_LEN, 0, outside, settings(dir, 2, 16), nullptr, &sort),
              engine::ERR_SORT_BADARG);
}

TEST(Sort, WorkDirectoryMissingFailsWithTheFileErrorText) {
    WorkDir dir;
    WorkSettings s = settings(dir, 2, INT_ROOM, 1);
    s.dir = dir.path + "/missing";
    std::unique_ptr<Sort> sort;
    SORTkey keys[] = {NUMBER_ASC};
    // begin() succeeds although the directory is missing, because files are made only when they
    // are first needed.
    ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, s, nullptr, &sort), 0);
    // The first record stays in the record file's cache; the second needs the file.
    ASSERT_EQ(sort->put(record(1, "x", 1).data()), 0);
    EXPECT_EQ(sort->put(record(2, "x", 2).data()), engine::ERR_SORT_FILE);
    // The system's text is taken from strerror at run time, since its wording depends on the
    // platform.
    EXPECT_EQ(sort->error(), "RSFile error '" + std::string(std::strerror(ENOENT)) + "' " +
                                 std::to_string(ENOENT) + " [454]");

    // A record file that fits its cache: the run file is the first file.
    s.cache_records = 100;
    ASSERT_EQ(Sort::begin(REC_LEN, 0, keys, s, nullptr, &sort), 0);
    ASSERT_EQ(sort->put(record(1, "x", 1).data()), 0);
    ASSERT_EQ(sort->put(record(2, "x", 2).data()), 0);
    // With room for 100 records in the cache, the record file needs no disk. The third record
    // overflows the two-line buffer, and writing that run is what fails, with the other error
    // text.
    EXPECT_EQ(sort->put(record(3, "x", 3).data()), engine::ERR_SORT_FILE);
    EXPECT_EQ(sort->error(), "OSFile error (FILEWRITE) " + std::to_string(ENOENT));
    EXPECT_EQ(dir.entries(), 0);
}

}  // namespace

namespace {

// Many records in a scrambled order through many runs: the numbers come back
// as std::sort orders them (each once with SORT_NO_DUPLICATES).
TEST(Sort, ManyRunsAgreeWithStdSort) {
    std::vector<int> numbers;
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on every
        // platform.
        x = x * 1103515245u + 12345u;
        // Drops the low bits, which repeat quickly in such a generator. The first x is 3554416254;
        // shifted it is 13884438, modulo 1000 gives 438, and the number is -62. The cast comes
        // before the subtraction, or negative results would wrap. 3000 numbers from 1000 possible
        // values are sure to contain duplicates.
        numbers.push_back(static_cast<int>((x >> 8) % 1000) - 500);
    }
    for (int options : {0, static_cast<int>(engine::SORT_NO_DUPLICATES)}) {
        SCOPED_TRACE(options);
        WorkDir dir;
        std::unique_ptr<Sort> sort;
        SORTkey keys[] = {NUMBER_ASC};
        ASSERT_EQ(
            Sort::begin(REC_LEN, options, keys, settings(dir, 64, INT_ROOM, 10), nullptr, &sort),
            0);
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(sort->put(record(numbers[i], "x", static_cast<int>(i)).data()), 0);
        ASSERT_EQ(sort->execute(), 0) << sort->error();
        // 3000 records at 64 lines a run make about 47 runs; the bound leaves some slack.
        EXPECT_GT(sort->runs(), 40);
        std::vector<int> got;
        // The tag is the index into numbers. Numbers are compared rather than tags because the
        // order among equal keys is not part of the test.
        for (int tag : drain(*sort)) got.push_back(numbers[static_cast<size_t>(tag)]);
        std::vector<int> want = numbers;
        std::sort(want.begin(), want.end());
        // std::unique removes only neighbouring equals, so it has to come after the sort.
        if (options) want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(dir.entries(), 0);
    }
}

}  // namespace
