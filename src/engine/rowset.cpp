// Rowsets (see rowset.h).
//
// Record layout of a static rowset: per result column one slot of
// 1 + room bytes. The first byte says what follows: SLOT_IMAGE, the value's
// image (value_to_dm) in room bytes, room being the image of the column's
// type at its octet length; or SLOT_OVERFLOW, where the value lies in the
// overflow file (offset, length, value type) because its image would not
// fit. Long text and binary always go there: their values carry no image.
#include "engine/rowset.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "dal/dal.h"
#include "engine/engine.h"
#include "support/longbuf.h"

namespace engine {

namespace {

constexpr unsigned char SLOT_IMAGE = 0;
constexpr unsigned char SLOT_OVERFLOW = 1;

// Stored in a slot as raw bytes right after the tag byte, so it has no guaranteed alignment there
// and is copied in and out with memcpy instead of being read in place.
struct OverflowRef {
    uint64_t offset;
    int32_t length;
    int32_t value_type;  // VALUE_TYPE_STRING or VALUE_TYPE_BINARY
};

// A null pointer gives base type 0 and so counts as not long, which sends it down the image path
// of put_value.
bool is_long(const Value* v) {
    const int t = v ? get_base_type(v->data_type) : 0;
    return t == VALUE_TYPE_LONGSTRING || t == VALUE_TYPE_LONGBINARY;
}

}  // namespace

// Any type other than ROWSET_FWD, ROWSET_KEYSET included, is run as a static rowset. A
// forward-only one returns before the record layout, file and pool are made, so methods that use
// those must first rule that type out.
Rowset::Rowset(Statement& statement, int rowset_type, std::vector<RowsetColumn> columns,
               std::string work_dir, int cache_size)
    : statement_(statement),
      type_(rowset_type == ROWSET_FWD ? ROWSET_FWD : ROWSET_STATIC),
      columns_(std::move(columns)),
      work_dir_(std::move(work_dir)) {
    if (type_ == ROWSET_FWD) return;
    size_t length = 0;
    for (const RowsetColumn& c : columns_) {
        size_t room =
            static_cast<size_t>(get_dm_length(c.sql_type, c.octet_length)) + DM_HEADER_SIZE;
        // Even the narrowest column must be able to hold an OverflowRef, because put_value may
        // turn any slot into one.
        if (room < DM_HEADER_SIZE + sizeof(OverflowRef))
            room = DM_HEADER_SIZE + sizeof(OverflowRef);
        offsets_.push_back(length);
        rooms_.push_back(room);
        // The extra byte is the slot's tag. Rooms of 40 and 60, for example, give offsets 0 and 41
        // and a record of 102 bytes.
        length += 1 + room;
    }
    // A rowset without columns still gets a record of one byte, so the record size is never zero.
    record_.assign(length > 0 ? length : 1, 0);
    file_ = std::make_unique<SpillRecords>(
        work_dir_, record_.size(),
        static_cast<size_t>(cache_size > 0 ? cache_size : DEFAULT_RECORD_CACHE));
    pool_ = cv_mem_alloc_handle(statement_.host().pool());
    if (!pool_) throw std::bad_alloc();
    for (size_t i = 0; i < columns_.size(); ++i) {
        Value* v = NewValue(pool_);
        if (!v) {
            // The destructor does not run when a constructor throws, so the pool has to be
            // released here.
            cv_mem_release_handle(pool_);
            throw std::bad_alloc();
        }
        values_.push_back(v);
    }
}

Rowset::~Rowset() {
    // The values were allocated from the pool, so they are released before it.
    for (Value* v : values_) release_value(v);
    if (pool_) cv_mem_release_handle(pool_);
}

bool Rowset::spilled() const {
    return file_ && file_->spilled();
}

// A static row comes from values_, as extract() last rebuilt it; a forward-only row is read
// straight from the statement and is gone once next() reports the end or an error.
Value* Rowset::value(int i) const {
    if (i < 1 || i > column_count()) return nullptr;
    if (type_ == ROWSET_FWD) return row_is_live_ ? statement_.column_value(i) : nullptr;
    return current_ > 0 ? values_[static_cast<size_t>(i - 1)] : nullptr;
}

int Rowset::next() {
    // Once the end has been seen, the statement is not asked to fetch again.
    if (complete_) return 100;
    int rc = statement_.fetch();
    if (rc == 100) {
        complete_ = true;
        row_is_live_ = false;
        return 100;
    }
    row_is_live_ = rc >= 0;
    if (rc < 0) return -1;
    ++record_count_;
    current_ = record_count_;
    return rc;
}

int Rowset::file_error(const char* what, int error) {
    char text[300];
    std::snprintf(text, sizeof text, "General error: Error in %s (%d) %s", what, error,
                  std::strerror(error));
    statement_.host().diag().post_origin("ISO 9075", "HY000", 0, text);
    return -1;
}

int Rowset::out_of_memory() {
    statement_.host().diag().post_origin("ISO 9075", "HY001", 0, "Memory allocation error");
    return -1;
}

// Fills the slot of column i, 0-based here unlike in value(). The image is tried first; a positive
// result from value_to_dm means it did not fit, and control falls through to the overflow path,
// which replaces the tag.
int Rowset::put_value(int i, Value* v, unsigned char* slot) {
    const size_t room = rooms_[static_cast<size_t>(i)];
    // The data of a deferred value must be brought in before its length or content can be looked
    // at.
    if (v && v->deferred_read && dal::read_deferred(*v) < 0) return -1;
    if (!is_long(v)) {
        slot[0] = SLOT_IMAGE;
        int rc = value_to_dm(v, slot + 1, static_cast<int>(room));
        if (rc == 0) return 0;
        if (rc < 0) return file_error("rs_file_write", EINVAL);
    }
    // Too long for its slot: the whole value goes to the overflow file.
    OverflowRef ref{};
    const char* data = nullptr;
    char* owned = nullptr;
    int length = 0;
    if (is_long(v)) {
        LongBuffer* lb = v->long_buffer;
        // A null long value needs no overflow space: it is stored as the image of a NULL, which
        // get_value restores like any other image.
        if (!lb || lb->isnull || v->isnull) {
            slot[0] = SLOT_IMAGE;
            Value null_value{};
            null_value.data_type = VALUE_TYPE_NULL;
            null_value.isnull = -1;
            return value_to_dm(&null_value, slot + 1, static_cast<int>(room)) < 0 ? -1 : 0;
        }
        owned = long_buffer_contents(lb, pool_, &length);
        if (!owned) return file_error("rs_file_write", EIO);
        data = owned;
        // A long value is recorded under the plain type, so it comes back as an ordinary string or
        // binary value and not as a long buffer.
        ref.value_type =
            v->data_type == VALUE_TYPE_LONGBINARY ? VALUE_TYPE_BINARY : VALUE_TYPE_STRING;
    } else {
        const bool binary = get_base_type(v->data_type) == VALUE_TYPE_BINARY;
        data = v->x.sval;
        // Text without a positive length is measured up to its terminator.
        length = binary ? v->binary_length
                        : static_cast<int>(v->length > 0 ? v->length : std::strlen(v->x.sval));
        ref.value_type = binary ? VALUE_TYPE_BINARY : VALUE_TYPE_STRING;
    }
    if (!overflow_) overflow_ = std::make_unique<SpillFile>(work_dir_);
    // Values are laid end to end: after one of 5000 bytes at offset 0, the next starts at 5000.
    // The end moves only after a successful write, so a failed one leaves no gap.
    ref.offset = overflow_end_;
    ref.length = length;
    int rc = length > 0 ? overflow_->write_at(overflow_end_, data, static_cast<size_t>(length)) : 0;
    // The copy is freed before the result is tested, so the error return does not leak it.
    if (owned) cv_mem_free(owned);
    if (rc != 0) return file_error("rs_file_write", overflow_->error());
    overflow_end_ += static_cast<uint64_t>(length);
    slot[0] = SLOT_OVERFLOW;
    std::memcpy(slot + 1, &ref, sizeof ref);
    return 0;
}

int Rowset::get_value(int i, const unsigned char* slot) {
    Value* v = values_[static_cast<size_t>(i)];
    if (slot[0] == SLOT_IMAGE) {
        // Images are the rowset's own: only a text copy can fail.
        return dm_to_value(slot + 1, v) == 0 ? 0 : out_of_memory();
    }
    OverflowRef ref;
    std::memcpy(&ref, slot + 1, sizeof ref);
    // The extra zero byte keeps text terminated and gives a valid buffer when the length is 0.
    std::vector<char> data(static_cast<size_t>(ref.length) + 1, '\0');
    if (ref.length > 0 &&
        (!overflow_ ||
         overflow_->read_at(ref.offset, data.data(), static_cast<size_t>(ref.length)) != 0)) {
        return file_error("rs_file_read", overflow_ ? overflow_->error() : EBADF);
    }
    int rc = ref.value_type == VALUE_TYPE_BINARY ? set_value_to_binary(v, data.data(), ref.length)
                                                 : set_value_to_string(v, data.data(), ref.length);
    return rc == 0 ? 0 : out_of_memory();
}

int Rowset::append() {
    // record_ is scratch space shared with extract() and replace_current(), so it is cleared to
    // keep bytes of another row out of the unused ends of the slots.
    std::memset(record_.data(), 0, record_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        Value* v = statement_.column_value(static_cast<int>(i + 1));
        if (put_value(static_cast<int>(i), v, record_.data() + offsets_[i]) != 0) return -1;
    }
    // Records are numbered from 0 in the file, so the current count is the index of the new one;
    // it is raised only after the write succeeds.
    if (file_->write(record_count_, record_.data()) != 0) {
        // The row read from the execution is lost: no later row could be
        // numbered right, so the cursor reads no further.
        write_error_ = file_->error();
        return file_error("rs_file_write", write_error_);
    }
    ++record_count_;
    return 0;
}

int Rowset::extract(int64_t r) {
    if (file_->read(r - 1, record_.data()) != 0) return file_error("rs_file_read", file_->error());
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (get_value(static_cast<int>(i), record_.data() + offsets_[i]) != 0) return -1;
    }
    // Set last, so the current number moves only when every column has been rebuilt.
    current_ = r;
    return 0;
}

// With 3 records held, position(5) fetches and appends two rows, then rebuilds record 5. If the
// execution ends after row 4, it returns 100 and the current record stays as it was. A result of 1
// means that some row fetched during this call carried a diagnostic; going back to a held record
// gives 0.
int Rowset::position(int64_t r) {
    if (type_ == ROWSET_FWD || r < 1) return 100;
    if (statement_.host().diag().deadline_passed()) return -1;
    int result = 0;
    // An earlier write failure blocks only rows not yet held; records already stored can still be
    // reached.
    if (record_count_ < r && write_error_) return file_error("rs_file_write", write_error_);
    while (record_count_ < r && !complete_) {
        int rc = statement_.fetch();
        if (rc == 100) {
            complete_ = true;
            break;
        }
        if (rc < 0) return -1;
        if (rc == 1) result = 1;
        if (append() != 0) return -1;
    }
    if (r > record_count_) return 100;
    if (extract(r) != 0) return -1;
    return result;
}

int Rowset::replace_current(const std::vector<std::pair<int, Value*>>& changes) {
    if (type_ == ROWSET_FWD || current_ < 1) return 0;
    // record_ may hold a different row by now, for instance after read_all(), so the current one
    // is loaded again. Columns without a change keep their stored slot, overflow reference
    // included.
    if (file_->read(current_ - 1, record_.data()) != 0)
        return file_error("rs_file_read", file_->error());
    for (const auto& [i, v] : changes) {
        if (i < 1 || i > column_count()) continue;
        const auto at = static_cast<size_t>(i - 1);
        // Only the copy in memory changes here, so a failure leaves the stored record untouched.
        if (put_value(i - 1, v, record_.data() + offsets_[at]) != 0) return -1;
    }
    if (file_->write(current_ - 1, record_.data()) != 0)
        return file_error("rs_file_write", file_->error());
    // Rebuilding from the record makes value() return the new contents.
    return extract(current_);
}

// Appending touches record_ but neither current_ nor values_, so the cursor keeps its row while
// the rest is read. The deadline is tested before each fetch, unlike in position(), which tests it
// once per call.
int Rowset::read_all() {
    if (type_ == ROWSET_FWD) return 0;
    int result = 0;
    if (!complete_ && write_error_) return file_error("rs_file_write", write_error_);
    while (!complete_) {
        if (statement_.host().diag().deadline_passed()) return -1;
        int rc = statement_.fetch();
        if (rc == 100) {
            complete_ = true;
            break;
        }
        if (rc < 0) return -1;
        if (rc == 1) result = 1;
        if (append() != 0) return -1;
    }
    return result;
}

}  // namespace engine
