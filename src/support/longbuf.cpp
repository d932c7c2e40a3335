// Long-data buffers over unlinked temporary files. The read position is the
// offset field; every operation seeks explicitly, so appends (always at the
// end) and piecewise reads can interleave.
#include "support/longbuf.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/trace.h"

namespace {

// Opens the file on first use, so a value that stays empty or NULL costs no file.
bool ensure_file(LongBuffer* lb) {
    if (!lb->fp) lb->fp = file_create_temp(lb->name);
    return lb->fp != nullptr;
}

// Reads size bytes at pos without touching the read position.
bool read_at(LongBuffer* lb, long pos, void* data, size_t size) {
    // An empty buffer may have no file yet, so a zero-length read has to succeed before fp is
    // tested.
    if (size == 0) return true;
    if (!lb->fp) return false;
    return file_seek(lb->fp, pos, SEEK_SET) == 0 && file_read(lb->fp, data, size) == 0;
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

LongBuffer* allocate_long_buffer(MemHandle pool, int mode, const char* work_dir) {
    auto* lb = static_cast<LongBuffer*>(cv_mem_alloc(pool, sizeof(LongBuffer)));
    if (!lb) return nullptr;
    lb->mode = mode;
    lb->memhandle = pool;
    if (work_dir && *work_dir) {
        lb->name = cv_mem_strdup(pool, work_dir);
        if (!lb->name) {
            cv_mem_free(lb);
            return nullptr;
        }
    }
    return lb;
}

void release_long_buffer(LongBuffer* lb) {
    if (!lb) return;
    // Freeing the record's memory alone would leave the stream open, so it is closed first.
    if (lb->fp) std::fclose(lb->fp);
    cv_mem_free(lb->name);
    cv_mem_free(lb);
}

int append_to_long_buffer(LongBuffer* lb, const void* data, int length) {
    if (!lb || length < 0 || (length > 0 && !data)) return -1;
    if (length == 0) return 0;
    if (!ensure_file(lb)) return -1;
    // Reads move the file position, so every append seeks to the logical end. The length grows
    // only after a complete write; bytes of a failed one lie past it and are overwritten by the
    // next append.
    if (file_seek(lb->fp, lb->length, SEEK_SET) != 0) return -1;
    if (file_write(lb->fp, data, static_cast<size_t>(length)) != 0) return -1;
    lb->length += length;
    lb->isnull = 0;
    return 0;
}

int truncate_long_buffer(LongBuffer* lb) {
    if (!lb) return -1;
    if (lb->fp) {
        // Push out stdio's pending bytes first, or they could reach the file after it has been cut
        // to zero.
        std::fflush(lb->fp);
        if (ftruncate(fileno(lb->fp), 0) != 0) return -1;
        std::rewind(lb->fp);
    }
    lb->length = 0;
    lb->offset = 0;
    lb->eod = 0;
    lb->isnull = 0;
    return 0;
}

int rewind_long_buffer(LongBuffer* lb) {
    if (!lb) return -1;
    lb->offset = 0;
    return 0;
}

int get_buffer_length(const LongBuffer* lb) {
    return lb ? lb->length : 0;
}

int extract_from_long_buffer(LongBuffer* lb, void* dest, int max, int* actual) {
    if (!lb) return -1;
    long remaining = lb->length - lb->offset;
    if (remaining < 0) remaining = 0;
    if (actual) *actual = static_cast<int>(remaining);
    bool text = lb->mode == LONG_BUFFER_CHAR;
    if (remaining == 0) {
        // An earlier call delivered the last piece. An empty value has offset 0, so it skips this
        // and returns success with an empty string on every call.
        if (lb->length > 0 && lb->offset > 0) return SQL_NO_DATA;
        if (text && dest && max > 0) static_cast<char*>(dest)[0] = '\0';
        return 0;
    }
    // No room for data: report that more remains and leave the offset alone, so a caller can ask
    // for the length through actual before it fetches anything.
    if (!dest || max <= 0 || (text && max == 1)) {
        if (text && dest && max == 1) static_cast<char*>(dest)[0] = '\0';
        return 1;
    }
    long room = text ? max - 1 : max;
    long n = std::min(remaining, room);
    auto* out = static_cast<unsigned char*>(dest);
    // The extra byte still fits, because n is max - 1 here. With max 4 and the bytes 61 62 C3 A9,
    // n is 3 and out[3] is a continuation byte, so the cut steps back to 2; "ab" is returned and
    // the next piece starts at C3.
    if (text && n < remaining) {
        // one byte more tells whether the cut falls inside a UTF-8 sequence
        if (!read_at(lb, lb->offset, out, static_cast<size_t>(n) + 1)) return -1;
        long cut = n;
        while (cut > 0 && is_continuation(out[cut])) --cut;
        // A cut of 0 means not even one whole character fits; n then stays as it was, so the read
        // position still advances.
        if (cut > 0) n = cut;
    } else if (!read_at(lb, lb->offset, out, static_cast<size_t>(n))) {
        return -1;
    }
    if (text) out[n] = '\0';
    lb->offset += n;
    return n < remaining ? 1 : 0;
}

int extract_wide_from_long_buffer(LongBuffer* lb, SQLWCHAR* dest, int max_units,
                                  int* actual_bytes) {
    if (!lb) return -1;
    long remaining = lb->length - lb->offset;
    if (remaining <= 0) {
        if (actual_bytes) *actual_bytes = 0;
        if (lb->length > 0 && lb->offset > 0) return SQL_NO_DATA;
        if (dest && max_units > 0) dest[0] = 0;
        return 0;
    }
    // The whole rest is read and decoded on each call, because its size in UTF-16 is known only
    // after decoding.
    std::string rest(static_cast<size_t>(remaining), '\0');
    if (!read_at(lb, lb->offset, rest.data(), rest.size())) return -1;
    // Decode, remembering where each unit's character starts in the bytes.
    std::u16string units;
    // Runs parallel to units; both halves of a surrogate pair carry the same byte position.
    std::basic_string<long> starts;
    for (size_t i = 0; i < rest.size();) {
        auto c = static_cast<unsigned char>(rest[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80)
            cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, len = 4;
        else
            cp = 0xFFFD, len = 1;
        // A sequence that runs past the end, like a bad lead or continuation byte, becomes U+FFFD
        // and consumes one byte, so decoding resumes at the very next byte.
        if (i + len > rest.size()) len = 1, cp = 0xFFFD;
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(rest[i + k]);
            if (!is_continuation(cc)) {
                len = 1;
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Characters beyond 16 bits need a surrogate pair: U+1F600 leaves 0xF600, which splits
        // into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            starts.push_back(static_cast<long>(i));
            starts.push_back(static_cast<long>(i));
        } else {
            units.push_back(static_cast<char16_t>(cp));
            starts.push_back(static_cast<long>(i));
        }
        i += len;
    }
    if (actual_bytes) *actual_bytes = static_cast<int>(units.size() * 2);
    if (!dest || max_units <= 1) {
        if (dest && max_units == 1) dest[0] = 0;
        return 1;
    }
    size_t n = std::min(units.size(), static_cast<size_t>(max_units - 1));
    if (n < units.size() && n > 0 && units[n] >= 0xDC00 && units[n] <= 0xDFFF)
        --n;  // keep pairs whole
    for (size_t k = 0; k < n; ++k) dest[k] = units[k];
    dest[n] = 0;
    // The offset counts bytes, not units. For "é€" (2 + 3 bytes) with max_units 2, one unit is
    // delivered and starts[1] moves the offset by 2, to the start of the euro sign.
    lb->offset += n < units.size() ? starts[n] : remaining;
    return n < units.size() ? 1 : 0;
}

int long_buffer_begin_capture(LongBuffer* lb, void* di) {
    if (!lb) return -1;
    lb->di = di;
    return truncate_long_buffer(lb);
}

void long_buffer_finish_capture(LongBuffer* lb, int isnull) {
    if (!lb) return;
    if (isnull) {
        (void)truncate_long_buffer(lb);
        // Set after the truncation, which clears this flag.
        lb->isnull = 1;
    }
    lb->eod = 1;
    lb->offset = 0;
}

char* long_buffer_contents(LongBuffer* lb, MemHandle pool, int* length) {
    if (!lb) return nullptr;
    // The extra byte is the terminating NUL, supplied by the pool's zero fill.
    auto* text = static_cast<char*>(cv_mem_alloc(pool, static_cast<size_t>(lb->length) + 1));
    if (!text) return nullptr;
    if (!read_at(lb, 0, text, static_cast<size_t>(lb->length))) {
        cv_mem_free(text);
        return nullptr;
    }
    if (length) *length = lb->length;
    return text;
}

int copy_long_buffer(LongBuffer* dst, LongBuffer* src) {
    if (!dst || !src) return -1;
    char block[INTERNAL_BUFFER_SIZE * 4];
    for (long pos = 0; pos < src->length;) {
        long n = std::min<long>(sizeof block, src->length - pos);
        if (!read_at(src, pos, block, static_cast<size_t>(n))) return -1;
        if (append_to_long_buffer(dst, block, static_cast<int>(n)) != 0) return -1;
        pos += n;
    }
    // The flags come last because each append clears isnull. On a failure above, dst keeps the
    // blocks appended so far and its flags are not taken from src.
    dst->isnull = src->isnull;
    dst->eod = src->eod;
    return 0;
}
