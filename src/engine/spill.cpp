// Work files of scrollable cursors (see spill.h).
#include "engine/spill.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// Keeps fixed-length records in a memory cache and moves them to an unnamed temporary file when
// their slot is needed for another record. Record r can only sit in slot r modulo the slot count,
// and its place in the file is r times the record length. Writes stay in memory until eviction, so
// a file is created only at the first eviction. The counter is shared by the whole process and
// keeps its file names apart.
std::atomic<unsigned> work_file_counter{0};

}  // namespace

SpillFile::SpillFile(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty()) {
        std::error_code ec;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        dir_ = ec || tmp.empty() ? std::string("/tmp") : tmp.string();
    }
}

SpillFile::~SpillFile() {
    close();
}

void SpillFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The counter moves on with each attempt, so a name already taken (EEXIST) leads to a different
// one; other errors end the loop at once.
int SpillFile::open() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/rs%05x%05x.tmp",
                      static_cast<unsigned>(getpid()) & 0xFFFFFu,
                      work_file_counter.fetch_add(1) & 0xFFFFFu);
        const std::string path = dir_ + name;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            errno_ = errno;
            return -1;
        }
        // Gone from the directory at once: the data lives as long as the
        // descriptor, whatever happens to the process.
        if (::unlink(path.c_str()) != 0) {
            errno_ = errno;
            ::close(fd);
            return -1;
        }
        fd_ = fd;
        return 0;
    }
    errno_ = EEXIST;
    return -1;
}

// The first write creates the file. pwrite may take fewer bytes than asked, so the loop goes on
// from where it stopped.
int SpillFile::write_at(uint64_t offset, const void* data, size_t length) {
    if (fd_ < 0 && open() != 0) return -1;
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        ssize_t n = ::pwrite(fd_, p, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            errno_ = errno;
            return -1;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return 0;
}

int SpillFile::read_at(uint64_t offset, void* data, size_t length) {
    if (fd_ < 0) {
        errno_ = EBADF;
        return -1;
    }
    auto* p = static_cast<unsigned char*>(data);
    while (length > 0) {
        ssize_t n = ::pread(fd_, p, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            errno_ = errno;
            return -1;
        }
        if (n == 0) {  // short file: never written there
            errno_ = EIO;
            return -1;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return 0;
}

SpillRecords::SpillRecords(std::string dir, size_t record_length, size_t cache_size)
    : record_length_(record_length > 0 ? record_length : 1),
      cache_(record_length_ * (cache_size > 0 ? cache_size : 1)),
      slot_record_(cache_size > 0 ? cache_size : 1, -1),
      on_disk_(cache_size > 0 ? cache_size : 1, 0),
      file_(std::move(dir)) {}

// An empty slot (-1) or one whose bytes match the file needs no write. With 100-byte records,
// record 5 goes to byte 500.
int SpillRecords::evict(size_t s) {
    if (slot_record_[s] < 0 || on_disk_[s]) return 0;
    const uint64_t at = static_cast<uint64_t>(slot_record_[s]) * record_length_;
    if (file_.write_at(at, slot(s), record_length_) != 0) return -1;
    on_disk_[s] = 1;
    return 0;
}

// With 4 slots, records 1 and 5 share slot 1, so writing 5 first evicts 1. Rewriting the record
// already held skips that.
int SpillRecords::write(int64_t r, const unsigned char* record) {
    const size_t s = static_cast<size_t>(r) % slot_record_.size();
    if (slot_record_[s] != r && evict(s) != 0) return -1;
    std::memcpy(slot(s), record, record_length_);
    slot_record_[s] = r;
    // Any copy in the file is now out of date, so the next eviction must write again.
    on_disk_[s] = 0;
    return 0;
}

int SpillRecords::read(int64_t r, unsigned char* out) {
    const size_t s = static_cast<size_t>(r) % slot_record_.size();
    if (slot_record_[s] != r) {
        if (evict(s) != 0) return -1;
        const uint64_t at = static_cast<uint64_t>(r) * record_length_;
        if (file_.read_at(at, slot(s), record_length_) != 0) {
            // The failed read may have overwritten part of the slot, so it must not pass for
            // either record.
            slot_record_[s] = -1;
            return -1;
        }
        slot_record_[s] = r;
        on_disk_[s] = 1;
    }
    std::memcpy(out, slot(s), record_length_);
    return 0;
}

// Closing drops the unlinked file's data; a later eviction starts a new file.
void SpillRecords::reset() {
    std::fill(slot_record_.begin(), slot_record_.end(), -1);
    std::fill(on_disk_.begin(), on_disk_.end(), 0);
    file_.close();
}

}  // namespace engine
