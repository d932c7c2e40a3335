// The external merge sort (sort.h).
#include "engine/sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <queue>

#include "support/value.h"

namespace engine {

namespace {

// Lines read per deadline check while merging.
constexpr uint64_t MERGE_CHECK_EVERY = 4096;
// Upper bound of one run's read buffer while merging.
constexpr size_t MAX_RUN_BUFFER = 1 << 20;

// Formats a failed work file step for error(); step is the tag the caller passes, such as
// "MERGEREAD", and text beyond the buffer is cut off by snprintf.
std::string os_error(const char* step, int err) {
    char text[128];
    std::snprintf(text, sizeof text, "OSFile error (%s) %d", step, err);
    return text;
}

// Formats a failed record file call; where is a fixed number per call site, 454 in put() and 561
// in get(), so the text tells which of the two failed.
std::string rs_error(int err, int where) {
    char text[300];
    std::snprintf(text, sizeof text, "RSFile error '%s' %d [%d]", std::strerror(err), err, where);
    return text;
}

// Orders two images of the same type without building values (the common
// key types); false when compare_dm must decide (NULLs, mixed types, other
// types).
bool quick_compare(const char* a, const char* b, int* result) {
    // An image starts with three int32 header fields: the first is the data length, negative for
    // NULL, and the third is the value type. They are copied out with memcpy because keys are
    // packed into a line at offsets that need not be aligned.
    int32_t ha[3], hb[3];
    std::memcpy(ha, a, sizeof ha);
    std::memcpy(hb, b, sizeof hb);
    // Past this line both images are non-NULL and of one nonzero type, so the cases below may read
    // their data without further checks.
    if (ha[2] != hb[2] || ha[0] < 0 || hb[0] < 0 || ha[2] == 0) return false;
    const char* x = a + DM_HEADER_SIZE;
    const char* y = b + DM_HEADER_SIZE;
    auto order = [](auto p, auto q) { return p < q ? -1 : (p > q ? 1 : 0); };
    switch (ha[2]) {
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT: {
            int32_t p, q;
            std::memcpy(&p, x, 4);
            std::memcpy(&q, y, 4);
            *result = order(p, q);
            return true;
        }
        case VALUE_TYPE_BIGINT: {
            int64_t p, q;
            std::memcpy(&p, x, 8);
            std::memcpy(&q, y, 8);
            *result = order(p, q);
            return true;
        }
        case VALUE_TYPE_STRING: {
            // Bytes compare first over the shorter length, and the length decides only when they
            // agree: "ab" against "abc" compares 2 equal bytes, then 2 < 3 puts "ab" first. memcmp
            // compares bytes as unsigned, without any collation.
            const size_t n = static_cast<size_t>(ha[0] < hb[0] ? ha[0] : hb[0]);
            const int c = std::memcmp(x, y, n);
            *result = c != 0 ? (c < 0 ? -1 : 1) : order(ha[0], hb[0]);
            return true;
        }
        case VALUE_TYPE_DATE: {
            SQL_DATE_STRUCT p, q;
            std::memcpy(&p, x, sizeof p);
            std::memcpy(&q, y, sizeof q);
            // Fields go from the most to the least significant, and a later one counts only while
            // the earlier ones are equal.
            int c = order(p.year, q.year);
            if (!c) c = order(p.month, q.month);
            if (!c) c = order(p.day, q.day);
            *result = c;
            return true;
        }
        case VALUE_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT p, q;
            std::memcpy(&p, x, sizeof p);
            std::memcpy(&q, y, sizeof q);
            int c = order(p.year, q.year);
            if (!c) c = order(p.month, q.month);
            if (!c) c = order(p.day, q.day);
            if (!c) c = order(p.hour, q.hour);
            if (!c) c = order(p.minute, q.minute);
            if (!c) c = order(p.second, q.second);
            if (!c) c = order(p.fraction, q.fraction);
            *result = c;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Checks the arguments before anything is allocated, so every key is known to lie inside the
// record when put() copies it. *out is replaced only on success.
int Sort::begin(int reclen, int options, std::span<const SORTkey> keys,
                const WorkSettings& settings, DeadlineCheck deadline, std::unique_ptr<Sort>* out) {
    if (!out || keys.empty() || reclen < 1) return ERR_SORT_BADARG;
    for (const SORTkey& k : keys)
        if (k.Offset < 0 || k.Size < 1 || k.Offset + k.Size > reclen) return ERR_SORT_BADARG;
    try {
        // The constructor is private, which rules out std::make_unique here.
        out->reset(new Sort(reclen, options, keys, settings, std::move(deadline)));
    } catch (const std::bad_alloc&) {
        return ERR_SORT_NOMEM;
    }
    return SORT_NOERROR;
}

// Works out the line layout and how many lines fit in the work memory. record_keys_ keeps the
// offsets in the caller's record, keys_ the offsets in the line; both have the same order, and
// put() copies from one to the other by index.
Sort::Sort(int reclen, int options, std::span<const SORTkey> keys, const WorkSettings& settings,
           DeadlineCheck deadline)
    : reclen_(reclen),
      options_(options),
      record_keys_(keys.begin(), keys.end()),
      settings_(settings),
      deadline_(std::move(deadline)),
      records_(settings, reclen) {
    // Keys are packed without gaps: sizes 16 and 24 get line offsets 0 and 16, and with the 8-byte
    // position line_len_ becomes 48.
    int at = 0;
    for (const SORTkey& k : keys) {
        SORTkey line_key = k;
        line_key.Offset = at;
        at += k.Size;
        keys_.push_back(line_key);
    }
    line_len_ = at + 8;
    const long long memory = settings.memory_bytes > 0 ? settings.memory_bytes : 1;
    // Each line also costs a 4-byte entry in order_. With 48-byte lines and 30 MiB that is
    // 31457280 / 52, or 604947 lines; a tiny memory setting still gets 2.
    const long long per_line = line_len_ + static_cast<long long>(sizeof(uint32_t));
    nrecs_ = static_cast<size_t>(std::max<long long>(2, memory / per_line));
    // The buffer grows as lines come, up to nrecs_ lines.
    line_.resize(static_cast<size_t>(line_len_));
    // Only get() uses last_, and only when duplicates are dropped.
    if (options_ & SORT_NO_DUPLICATES) last_.resize(static_cast<size_t>(line_len_));
}

Sort::~Sort() = default;

// Returns the sign of the first key that differs. The record position is not a key, so lines of
// different records can compare equal. Inverting the sign for a descending key also moves its
// NULLs to the other end.
int Sort::compare(const char* a, const char* b) const {
    for (const SORTkey& k : keys_) {
        int c = 0;
        if (!quick_compare(a + k.Offset, b + k.Offset, &c))
            c = compare_dm(k.Type, a + k.Offset, b + k.Offset);
        if (c != 0) return (k.Order & 1) ? -c : c;
    }
    return 0;
}

// Equality only, so the key direction does not matter. It must agree with compare() on what is
// equal, since dropping duplicates relies on equal lines being neighbours after sorting.
bool Sort::same_keys(const char* a, const char* b) const {
    for (const SORTkey& k : keys_) {
        int c = 0;
        if (!quick_compare(a + k.Offset, b + k.Offset, &c))
            c = compare_dm(k.Type, a + k.Offset, b + k.Offset);
        if (c != 0) return false;
    }
    return true;
}

int Sort::file_error(const char* step, int err) {
    error_ = os_error(step, err);
    return ERR_SORT_FILE;
}

// An empty deadline_ means no time limit. Callers turn true into ERR_SORT_TIMEOUT.
bool Sort::timed_out() {
    if (deadline_ && deadline_()) {
        error_ = "Timeout expired";
        return true;
    }
    return false;
}

// Stores the record, then builds its line in the buffer. A full buffer is flushed before the new
// record is taken, so the last lines stay in memory until execute().
int Sort::put(const void* record) {
    if (executed_) {
        error_ = "Sort already executed";
        return ERR_SORT_BADARG;
    }
    if (count_ == nrecs_) {
        int rc = flush();
        if (rc != SORT_NOERROR) return rc;
    }
    uint64_t position = 0;
    if (!records_.append(record, &position)) {
        error_ = rs_error(records_.last_errno(), 454);
        return ERR_SORT_FILE;
    }
    try {
        const char* rec = static_cast<const char*>(record);
        const size_t at = count_ * static_cast<size_t>(line_len_);
        if (lines_.size() < at + static_cast<size_t>(line_len_)) {
            // Grow geometrically, never beyond the buffer's bound.
            size_t want = std::max(lines_.size() * 2, at + static_cast<size_t>(line_len_));
            // The cap never cuts below what this line needs, because count_ is less than nrecs_
            // here. With 48-byte lines the size goes 48, 96, 192 and so on up to the bound.
            want = std::min(want, nrecs_ * static_cast<size_t>(line_len_));
            lines_.resize(want);
        }
        char* line = lines_.data() + at;
        for (size_t k = 0; k < keys_.size(); ++k)
            std::memcpy(line + keys_[k].Offset, rec + record_keys_[k].Offset,
                        static_cast<size_t>(keys_[k].Size));
        // The position ties the line to its record; get() reads it back from the same last 8
        // bytes.
        std::memcpy(line + line_len_ - 8, &position, 8);
        // Tracks whether the buffer is still in key order, at one comparison per line. Input that
        // arrives sorted then skips the sort in order_buffer().
        if (ordered_ && count_ > 0 && compare(line - line_len_, line) > 0) ordered_ = false;
        ++count_;
    } catch (const std::bad_alloc&) {
        error_ = "Out of memory in sort routine";
        return ERR_SORT_NOMEM;
    }
    return SORT_NOERROR;
}

// Puts the buffer's lines in key order (order_ holds the permutation).
void Sort::order_buffer() {
    order_.resize(count_);
    for (size_t i = 0; i < count_; ++i) order_[i] = static_cast<uint32_t>(i);
    if (ordered_) return;
    const char* base = lines_.data();
    const size_t len = static_cast<size_t>(line_len_);
    // Sorts 4-byte indexes and leaves the wide lines where they are. Being stable, it keeps lines
    // with equal keys in arrival order within the buffer.
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        return compare(base + a * len, base + b * len) < 0;
    });
}

// Writes the buffer as one sorted run and empties it. Duplicates are kept here; merge() drops
// them. lines_ keeps its size, so the next run fills the same memory.
int Sort::flush() {
    if (timed_out()) return ERR_SORT_TIMEOUT;
    try {
        order_buffer();
        if (!run_file_.is_open() && !run_file_.create(settings_.dir, "sort", ".tmp"))
            return file_error("FILEWRITE", run_file_.last_errno());
        // All runs share one file, so a run is just its start and line count. size() includes
        // bytes still in the write buffer, which makes it the right start offset.
        Run run{run_file_.size(), count_};
        const size_t len = static_cast<size_t>(line_len_);
        for (size_t i = 0; i < count_; ++i)
            if (!run_file_.append(lines_.data() + order_[i] * len, len))
                return file_error("FILEWRITE", run_file_.last_errno());
        // The run is listed only after all its lines were appended, so merge() never sees a
        // partial one.
        runs_.push_back(run);
    } catch (const std::bad_alloc&) {
        error_ = "Out of memory in sort routine";
        return ERR_SORT_NOMEM;
    }
    count_ = 0;
    ordered_ = true;
    return SORT_NOERROR;
}

// Ends the input and makes get() possible, either straight from the sorted buffer or, once a run
// exists, through a merge. Repeating it after success does nothing; after a failure executed_
// stays false and get() refuses.
int Sort::execute() {
    if (executed_) return SORT_NOERROR;
    if (runs_.empty()) {
        if (timed_out()) return ERR_SORT_TIMEOUT;
        try {
            order_buffer();
        } catch (const std::bad_alloc&) {
            error_ = "Out of memory in sort routine";
            return ERR_SORT_NOMEM;
        }
        executed_ = true;
        next_ = 0;
        return SORT_NOERROR;
    }
    // The lines left in the buffer become the last run, so merge() has to read from files only.
    if (count_ > 0) {
        int rc = flush();
        if (rc != SORT_NOERROR) return rc;
    }
    // The line buffer's memory now serves the runs' read buffers.
    lines_.clear();
    // clear() alone would keep the capacity, and the read buffers would come on top of it.
    lines_.shrink_to_fit();
    order_.clear();
    order_.shrink_to_fit();
    int rc = merge();
    if (rc != SORT_NOERROR) return rc;
    executed_ = true;
    return SORT_NOERROR;
}

// Merges all runs in a single pass, however many there are, holding one current line per run. With
// duplicates dropped, runs 1,3,3 and 1,2 give 1,2,3 and merged_ is 3.
int Sort::merge() {
    if (!run_file_.flush()) return file_error("FILESEEK", run_file_.last_errno());
    if (!merge_file_.create(settings_.dir, "sort", ".mrg"))
        return file_error("MERGEWRITE1", merge_file_.last_errno());
    const size_t len = static_cast<size_t>(line_len_);
    const size_t nruns = runs_.size();
    try {
        size_t per_run =
            static_cast<size_t>(settings_.memory_bytes > 0 ? settings_.memory_bytes : 1) / nruns;
        // Whole lines per buffer, at least one and at most about 1 MiB. For 30 MiB and 48-byte
        // lines, 100 runs get 314572 rounded down to 314544 bytes, while 4 runs are capped at
        // 1048560. The inner max keeps the upper bound from falling below the lower one when a
        // line exceeds 1 MiB.
        per_run = std::clamp(per_run / len * len, len, std::max(len, MAX_RUN_BUFFER / len * len));
        std::vector<std::unique_ptr<WorkFileReader>> readers;
        // Slot r holds the current line of run r. The heap stores only run numbers and its
        // comparison reads these slots, so a slot may change only while its run is out of the
        // heap.
        std::vector<char> heads(nruns * len);
        readers.reserve(nruns);
        // The smallest current line first; on equal keys the earlier run.
        auto later = [&](size_t a, size_t b) {
            int c = compare(heads.data() + a * len, heads.data() + b * len);
            return c != 0 ? c > 0 : a > b;
        };
        // priority_queue puts the greatest element on top, hence a comparison that answers "comes
        // later".
        std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
        for (size_t r = 0; r < nruns; ++r) {
            readers.push_back(std::make_unique<WorkFileReader>(run_file_, runs_[r].start,
                                                               runs_[r].count * len, per_run));
            if (readers[r]->next(heads.data() + r * len, len))
                heap.push(r);
            else if (readers[r]->error())
                return file_error("MERGEREAD", run_file_.last_errno());
        }
        const bool unique = options_ & SORT_NO_DUPLICATES;
        std::vector<char> last(len);
        bool any = false;
        uint64_t seen = 0;
        while (!heap.empty()) {
            // Dropped duplicates count too, so a long stretch of equal keys cannot put off the
            // deadline check.
            if (++seen % MERGE_CHECK_EVERY == 0 && timed_out()) return ERR_SORT_TIMEOUT;
            const size_t r = heap.top();
            heap.pop();
            const char* line = heads.data() + r * len;
            // Equal keys come out of the heap one after another, whichever run they are from, so
            // comparing with the last line written is enough. any guards the first line, when last
            // holds nothing yet.
            if (!unique || !any || !same_keys(last.data(), line)) {
                if (!merge_file_.append(line, len))
                    return file_error("MERGEWRITE2", merge_file_.last_errno());
                ++merged_;
                if (unique) std::memcpy(last.data(), line, len);
                any = true;
            }
            // Refills the slot of the run popped above; a run that has ended simply stays out of
            // the heap.
            if (readers[r]->next(heads.data() + r * len, len))
                heap.push(r);
            else if (readers[r]->error())
                return file_error("MERGEREAD1", run_file_.last_errno());
        }
        if (!merge_file_.flush()) return file_error("MERGEWRITE3", merge_file_.last_errno());
        // The runs are no longer needed.
        run_file_.close();
        // One reader replaces many, so it gets four times the share, up to 1 MiB. That need not be
        // a multiple of the line length, as next() joins a line split over two refills.
        merged_reader_ = std::make_unique<WorkFileReader>(merge_file_, 0, merged_ * len,
                                                          std::min(per_run * 4, MAX_RUN_BUFFER));
    } catch (const std::bad_alloc&) {
        error_ = "Out of memory in sort routine";
        return ERR_SORT_NOMEM;
    }
    return SORT_NOERROR;
}

// Finds the next line in key order, then fetches the full record by the position in it. Lines come
// from the merge file if there is one, otherwise from the buffer through order_.
int Sort::get(void* record) {
    // A pushed record goes out first and leaves the place in the sorted sequence unchanged, even
    // when the end was already reached.
    if (has_pushed_) {
        std::memcpy(record, pushed_.data(), static_cast<size_t>(reclen_));
        has_pushed_ = false;
        return SORT_NOERROR;
    }
    if (!executed_) {
        error_ = "Sort not executed";
        return ERR_SORT_BADARG;
    }
    const size_t len = static_cast<size_t>(line_len_);
    const char* line = nullptr;
    if (merged_reader_) {
        if (!merged_reader_->next(line_.data(), len)) {
            if (merged_reader_->error()) return file_error("RSFILEREAD", merge_file_.last_errno());
            return ERR_SORT_END;
        }
        line = line_.data();
    } else {
        // Without a merge, duplicates are still in the buffer and are skipped here, against the
        // last line returned.
        const bool unique = options_ & SORT_NO_DUPLICATES;
        for (;;) {
            if (next_ >= count_) return ERR_SORT_END;
            line = lines_.data() + order_[next_++] * len;
            if (!unique || !have_last_ || !same_keys(last_.data(), line)) break;
        }
        if (unique) {
            std::memcpy(last_.data(), line, len);
            have_last_ = true;
        }
    }
    uint64_t position = 0;
    // Records lie in arrival order, so these reads jump about in the record file while the lines
    // are read in sequence.
    std::memcpy(&position, line + len - 8, 8);
    if (!records_.read(position, record)) {
        error_ = rs_error(records_.last_errno(), 561);
        return ERR_SORT_FILE;
    }
    return SORT_NOERROR;
}

// Keeps a copy, so the caller may reuse its memory. There is room for one record: a second push()
// before get() replaces the first.
int Sort::push(const void* record) {
    try {
        pushed_.assign(static_cast<const char*>(record),
                       static_cast<const char*>(record) + reclen_);
    } catch (const std::bad_alloc&) {
        error_ = "Out of memory in sort routine";
        return ERR_SORT_NOMEM;
    }
    has_pushed_ = true;
    return SORT_NOERROR;
}

}  // namespace engine
