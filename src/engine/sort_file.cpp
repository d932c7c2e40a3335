// Work files (sort_file.h).
#include "engine/sort_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// Gives the sort temporary storage in three layers. A work file appends through a memory buffer
// and can be read at any offset, whether the bytes are on disk or still buffered. A reader walks
// one stretch of such a file in larger blocks, which lets many readers share a descriptor. A
// record file numbers fixed-length records and keeps them in memory until its cache is full, then
// moves them to a work file for good. Appended bytes reach the disk only when the buffer fills up
// or flush() is called.
constexpr size_t WRITE_BUFFER = 64 * 1024;

// Atomic, so threads creating files at the same time draw different numbers.
std::atomic<unsigned> file_counter{0};

}  // namespace

WorkFile::~WorkFile() {
    close();
}

// Drops buffered bytes without writing them. As the name is already unlinked, closing the
// descriptor gives the disk space back. The sizes return to 0 so that create() can start over on
// the same object.
void WorkFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    buffer_.shrink_to_fit();
    size_ = written_ = 0;
}

bool WorkFile::create(const std::string& dir, const char* prefix, const char* suffix) {
    close();
    char name[64];
    // Masked to 20 bits to fit the five hex digits in the name: process 0x1234 and counter 7 with
    // "sort" and ".tmp" give "/sort0123400007.tmp".
    const unsigned n = file_counter.fetch_add(1) & 0xfffff;
    std::snprintf(name, sizeof name, "/%s%05x%05x%s", prefix,
                  static_cast<unsigned>(getpid()) & 0xfffff, n, suffix);
    const std::string path = (dir.empty() ? std::string(".") : dir) + name;
    // O_EXCL makes a name already in use an error, so two sorts can never share a file.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        errno_ = errno;
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        // Saved before close(), which may change errno.
        errno_ = errno;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    buffer_.reserve(WRITE_BUFFER);
    return true;
}

bool WorkFile::flush() {
    const char* p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
        // pwrite may write less than asked, so the loop goes on from written_, the file offset of
        // the first buffered byte. An interrupted call is repeated.
        const ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(written_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    buffer_.clear();
    return true;
}

bool WorkFile::append(const void* data, size_t size) {
    if (fd_ < 0) {
        errno_ = EBADF;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Flushes only when more data meets a full buffer. Appending 100000 bytes to an empty file
        // writes 65536 and leaves 34464 buffered, with size_ at 100000.
        if (buffer_.size() >= WRITE_BUFFER && !flush()) return false;
        const size_t room = WRITE_BUFFER - buffer_.size();
        const size_t take = size < room ? size : room;
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        size -= take;
        size_ += take;
    }
    return true;
}

// Relies on buffer_ holding exactly the bytes from written_ to size_. With written_ at 65536,
// reading 48 bytes at 65500 takes 36 from disk and 12 from the start of the buffer.
bool WorkFile::read_at(uint64_t offset, void* data, size_t size) {
    if (fd_ < 0 || offset + size > size_) {
        errno_ = fd_ < 0 ? EBADF : EIO;
        return false;
    }
    char* out = static_cast<char*>(data);
    // The part already on disk, then the part still buffered.
    while (size > 0 && offset < written_) {
        size_t want = size;
        if (offset + want > written_) want = static_cast<size_t>(written_ - offset);
        const ssize_t n = ::pread(fd_, out, want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            return false;
        }
        out += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    if (size > 0) std::memcpy(out, buffer_.data() + (offset - written_), size);
    return true;
}

// Keeps a reference, so the file must outlive the reader. A buffer of size 0 becomes 1, as next()
// would otherwise loop without progress.
WorkFileReader::WorkFileReader(WorkFile& file, uint64_t start, uint64_t length, size_t buffer_size)
    : file_(file), pos_(start), end_(start + length), buffer_(buffer_size ? buffer_size : 1) {}

// Takes bytes from the buffer and refills it as needed, so a request may span several refills. If
// the stretch ends midway the result is false, though data may be partly filled.
bool WorkFileReader::next(void* data, size_t size) {
    char* out = static_cast<char*>(data);
    while (size > 0) {
        if (used_ == have_) {
            if (pos_ >= end_) return false;
            uint64_t left = end_ - pos_;
            have_ = left < buffer_.size() ? static_cast<size_t>(left) : buffer_.size();
            used_ = 0;
            if (!file_.read_at(pos_, buffer_.data(), have_)) {
                error_ = true;
                // Marks the buffer empty, so its undefined content is never handed out.
                have_ = 0;
                return false;
            }
            pos_ += have_;
        }
        size_t take = have_ - used_;
        if (take > size) take = size;
        std::memcpy(out, buffer_.data() + used_, take);
        used_ += take;
        out += take;
        size -= take;
    }
    return true;
}

RecordFile::RecordFile(const WorkSettings& settings, int record_length)
    : settings_(settings), length_(static_cast<size_t>(record_length > 0 ? record_length : 1)) {}

// The position is the count before the append, and count_ grows only once the record is stored.
bool RecordFile::append(const void* record, uint64_t* position) {
    *position = count_;
    const char* p = static_cast<const char*>(record);
    if (!file_.is_open()) {
        // With a cache of 30, records 0 to 29 stay in memory; the next one creates the file,
        // copies those 30 and lands at offset 30 * length_. With 0 the first record goes to the
        // file.
        const uint64_t cached = static_cast<uint64_t>(settings_.cache_records);
        if (count_ < cached) {
            cache_.insert(cache_.end(), p, p + length_);
            ++count_;
            return true;
        }
        // The cache is full: from now on the records live in the file.
        if (!file_.create(settings_.dir, "rs", ".tmp")) return false;
        // The cached records go in first and in order, which keeps position * length_ valid for
        // them in the file.
        if (!cache_.empty() && !file_.append(cache_.data(), cache_.size())) return false;
        cache_.clear();
        cache_.shrink_to_fit();
    }
    if (!file_.append(p, length_)) return false;
    ++count_;
    return true;
}

bool RecordFile::read(uint64_t position, void* record) {
    if (position >= count_) return false;
    // An open file is the sign that the cache has been moved; both places use the same offset for
    // a position.
    if (!file_.is_open()) {
        std::memcpy(record, cache_.data() + position * length_, length_);
        return true;
    }
    return file_.read_at(position * length_, record, length_);
}

}  // namespace engine
