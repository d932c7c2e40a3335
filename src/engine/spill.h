// Work files of scrollable cursors: fixed-length records addressed by
// number behind a small record cache, and a byte store for the values too
// long for their record.
//
// SpillFile is one private file in the work directory (the system's
// temporary directory when none is set): created on the first write as "rs<pid><counter>.tmp" with
// mode 0600 and O_EXCL, and unlinked at once, so it is never seen by another user and disappears
// when it is closed or when the process dies; nothing is ever left behind to clean up.
//
// SpillRecords keeps record r (0-based) in cache slot r mod cache_size. A
// write into a slot that holds another record first writes that record to
// the work file at its position (record number x record length) when it is
// not there yet; a read of a record that is not in its slot does the same,
// then reads the record from the file into the slot. So a cursor costs
// cache_size records of memory however many rows it holds, and the work
// file is only created once more rows than that were written.
//
// Results: 0, or -1 with the failing call's errno kept (error()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class SpillFile {
  public:
    explicit SpillFile(std::string dir);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    [[nodiscard]] int write_at(uint64_t offset, const void* data, size_t length);
    [[nodiscard]] int read_at(uint64_t offset, void* data, size_t length);
    // Closes the file (it is unlinked already); the next write makes a new one.
    void close();
    bool is_open() const { return fd_ >= 0; }
    int error() const { return errno_; }

  private:
    int open();

    std::string dir_;
    int fd_ = -1;
    int errno_ = 0;
};

class SpillRecords {
  public:
    SpillRecords(std::string dir, size_t record_length, size_t cache_size);

    // Stores record r; the record is record_length() bytes.
    [[nodiscard]] int write(int64_t r, const unsigned char* record);
    // Reads record r into out (record_length() bytes).
    [[nodiscard]] int read(int64_t r, unsigned char* out);
    // Forgets every record and closes the work file.
    void reset();

    size_t record_length() const { return record_length_; }
    size_t cache_size() const { return slot_record_.size(); }
    bool spilled() const { return file_.is_open(); }
    int error() const { return file_.error(); }

  private:
    unsigned char* slot(size_t s) { return cache_.data() + s * record_length_; }
    int evict(size_t s);

    size_t record_length_;
    std::vector<unsigned char> cache_;
    std::vector<int64_t> slot_record_;  // record held by each slot, -1 none
    std::vector<char> on_disk_;         // the slot's record is also in the file
    SpillFile file_;
};

}  // namespace engine
