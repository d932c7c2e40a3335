// The external merge sort behind ORDER BY, GROUP BY, DISTINCT and UNION.
//
// It orders fixed-length records of value images (support/value.h) by a list
// of keys, optionally dropping records whose keys repeat. Records go to a
// record file once, in the order they come; what is sorted is a line per
// record: the bytes of its keys one after another, then the record's 8-byte
// position. Lines collect in a buffer of at most the work memory; a full
// buffer is sorted and written out as a run ("sort...tmp"); at the end the
// runs are merged into one merge file ("sort...mrg"), dropping repeated keys
// when asked, and records are read back in key order. Every file is
// unlinked when made. Without runs the buffer is read directly.
//
// Order: begin -> put* -> execute -> get* (push) -> destroyed. Lines compare
// key by key with compare_dm on the key images (NULL first), a descending
// key inverted; equal lines keep no particular order. The deadline is
// checked at every flush and while merging.
//
// Results: SORT_NOERROR, ERR_SORT_BADARG, ERR_SORT_NOMEM, ERR_SORT_END,
// ERR_SORT_FILE, ERR_SORT_TIMEOUT; a failing call leaves its text in
// error(), and the sort stays valid for its destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/sort_file.h"

namespace engine {

enum { SORT_ASCENDING = 0, SORT_DESCENDING = 1 };
enum { SORT_NO_DUPLICATES = 1 };
enum {
    SORT_NOERROR = 0,
    ERR_SORT_BADARG = 1,
    ERR_SORT_NOMEM = 2,
    ERR_SORT_END = 4,
    ERR_SORT_FILE = 5,
    ERR_SORT_TIMEOUT = 6,
};

// One key, in priority order: the value type of its images, the image's
// offset and room in the record, SORT_ASCENDING or SORT_DESCENDING (bit 0).
struct SORTkey {
    int Type;
    int Offset;
    int Size;
    int Order;
};

class Sort {
  public:
    // True once the statement's deadline has passed (the caller has posted
    // the timeout diagnostic).
    using DeadlineCheck = std::function<bool()>;

    // ERR_SORT_BADARG for no keys, reclen < 1 or a key outside the record.
    [[nodiscard]] static int begin(int reclen, int options, std::span<const SORTkey> keys,
                                   const WorkSettings& settings, DeadlineCheck deadline,
                                   std::unique_ptr<Sort>* out);
    ~Sort();
    Sort(const Sort&) = delete;
    Sort& operator=(const Sort&) = delete;

    [[nodiscard]] int put(const void* record);
    [[nodiscard]] int execute();
    // The next record (reclen bytes) or ERR_SORT_END.
    [[nodiscard]] int get(void* record);
    // The record comes back from the next get().
    int push(const void* record);
    const std::string& error() const { return error_; }

    // What happened, for reports and tests.
    int runs() const { return static_cast<int>(runs_.size()); }
    uint64_t lines_merged() const { return merged_; }
    bool record_file_on_disk() const { return records_.on_disk(); }

  private:
    struct Run {
        uint64_t start;  // byte offset in the run file
        uint64_t count;
    };
    Sort(int reclen, int options, std::span<const SORTkey> keys, const WorkSettings& settings,
         DeadlineCheck deadline);

    int compare(const char* a, const char* b) const;
    bool same_keys(const char* a, const char* b) const;
    void order_buffer();
    int flush();
    int merge();
    int file_error(const char* step, int err);
    bool timed_out();

    int reclen_;
    int options_;
    std::vector<SORTkey> keys_;  // offsets rewritten to the line's layout
    std::vector<SORTkey> record_keys_;
    int line_len_;  // key bytes + 8
    WorkSettings settings_;
    DeadlineCheck deadline_;
    RecordFile records_;

    size_t nrecs_;             // lines the buffer holds
    std::vector<char> lines_;  // count_ lines
    std::vector<uint32_t> order_;
    size_t count_ = 0;
    bool ordered_ = true;

    WorkFile run_file_;
    std::vector<Run> runs_;
    WorkFile merge_file_;
    std::unique_ptr<WorkFileReader> merged_reader_;
    uint64_t merged_ = 0;

    bool executed_ = false;
    size_t next_ = 0;  // next line of the buffer to return
    std::vector<char> last_;
    bool have_last_ = false;
    std::vector<char> pushed_;
    bool has_pushed_ = false;
    std::vector<char> line_;
    std::string error_;
};

}  // namespace engine
