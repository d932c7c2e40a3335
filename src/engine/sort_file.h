// Work files of the sort and of the grouping stages: files in the
// connection's work directory that are unlinked as soon as they are made,
// so they vanish when closed (or when the process ends) and never outlive
// the sort that owns them.
//
// WorkFile: one descriptor, sequential buffered writes (append) and
// positioned reads. RecordFile: fixed-length records addressed by number,
// held in memory up to a small cache and written to a work file ("rs...")
// only once the cache overflows. Every failing call leaves errno's value in
// last_errno() and returns false; nothing is retried.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Where sorts put their files and how much memory they may use: read from
// the connection's work_dir_path, work_mem_size (megabytes) and
// work_dir_size (records the record file caches).
struct WorkSettings {
    std::string dir = ".";
    long long memory_bytes = 30LL * 1024 * 1024;
    int cache_records = 30;
};

class WorkFile {
  public:
    WorkFile() = default;
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Creates "<dir>/<prefix>%05x%05x<suffix>" (process id, a process-wide
    // counter) for update and unlinks it at once.
    [[nodiscard]] bool create(const std::string& dir, const char* prefix, const char* suffix);
    bool is_open() const { return fd_ >= 0; }

    // Appends through a write buffer; flush() writes the buffer out.
    [[nodiscard]] bool append(const void* data, size_t size);
    [[nodiscard]] bool flush();
    // Bytes appended so far (buffered ones included).
    uint64_t size() const { return size_; }
    // Reads size bytes at offset; data still in the write buffer is served
    // from it.
    [[nodiscard]] bool read_at(uint64_t offset, void* data, size_t size);
    int last_errno() const { return errno_; }
    void close();

  private:
    int fd_ = -1;
    uint64_t size_ = 0;     // bytes appended
    uint64_t written_ = 0;  // bytes on disk
    std::vector<char> buffer_;
    int errno_ = 0;
};

// Sequential reader of a stretch of a work file, through its own buffer.
class WorkFileReader {
  public:
    WorkFileReader(WorkFile& file, uint64_t start, uint64_t length, size_t buffer_size);
    // Copies the next size bytes; false at the end or on a read error
    // (error() tells which).
    bool next(void* data, size_t size);
    bool error() const { return error_; }

  private:
    WorkFile& file_;
    uint64_t pos_, end_;
    std::vector<char> buffer_;
    size_t have_ = 0, used_ = 0;
    bool error_ = false;
};

class RecordFile {
  public:
    RecordFile(const WorkSettings& settings, int record_length);
    // Appends one record; *position is its number. False on a file error.
    [[nodiscard]] bool append(const void* record, uint64_t* position);
    [[nodiscard]] bool read(uint64_t position, void* record);
    int last_errno() const { return file_.last_errno(); }
    bool on_disk() const { return file_.is_open(); }

  private:
    WorkSettings settings_;
    size_t length_;
    uint64_t count_ = 0;
    std::vector<char> cache_;  // the records before the file exists
    WorkFile file_;
};

}  // namespace engine
