// Request and packet logging of the transport.
//
// A message is written when its mode bit is in the context's log mask (the
// continuation mode LOG_ADDITIONAL follows LOG_DETAIL); packet dumps need
// LOG_PKT. Destination: the log file (opened for append per message, one file
// per process with LOG_PROCESS), standard error without a file name, or with
// LOG_MEMTILLERR a ring of ROWS lines in memory, written out when an error is
// logged or after SIGUSR1 (the handler only sets a flag; the dump happens at
// the next log call, outside the signal handler).
//
// Secrets never reach the trace: every message and packet goes through the
// support library's mask_secrets, which hides Authorization values, token,
// code, secret and password fields in headers, forms, JSON and XML.
#include "net/log.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "net/http.h"
#include "support/trace.h"

// ---------------------------------------------------------------- formatter

namespace {

// Builds log messages in fixed buffers and delivers each one whole. log_msg and log_pkt test the
// mask, format through xero_vsprintf into a stack buffer with Out as the write cursor, mask the
// result and pass it to emit, which adds the head and picks the destination. The ring, its indexes
// and the destination of its dump are shared by all contexts and guarded by log_mutex. Functions
// ending in _locked expect that mutex to be held; it is not recursive, so code running under it
// must not log.
struct Out {
    char* buf;
    size_t size;
    size_t n = 0;
    // Once set, put and puts drop everything, so no later, shorter piece can follow the dots of a
    // cut text.
    bool stopped = false;

    // Room left before the reserve of 20 characters.
    bool room() const { return size > 20 && n + 20 < size; }
    // With a size of 2048 the last plain character lands at index 2027; the next one is refused
    // and the dots go to 2028 to 2030. A size of 20 or less has no room at all and gets only the
    // dots that fit.
    void put(char c) {
        if (stopped) return;
        if (!room()) {
            stop();
            return;
        }
        buf[n++] = c;
    }
    void puts(const char* s) {
        while (*s && !stopped) put(*s++);
    }
    // Writes the dots into the reserve, past the check in put. One byte is kept back for the
    // terminating zero, and the flag makes sure the dots come only once.
    void stop() {
        if (stopped) return;
        stopped = true;
        const char* dots = "...";
        while (*dots && n + 1 < size) buf[n++] = *dots++;
    }
};

// Keeps bytes from 0x80 up out of the text: 0xE9 becomes \xE9, or \x00E9 when wide. Control
// characters pass through unchanged.
void put_byte(Out& o, unsigned char c, bool wide) {
    char tmp[12];
    if (c >= 0x80) {
        snprintf(tmp, sizeof tmp, wide ? "\\x%04X" : "\\x%02X", c);
        o.puts(tmp);
    } else {
        o.put(static_cast<char>(c));
    }
}

// A missing text argument with its length: "(nul)[SQL_NTS]" or "(nul)[n]".
void put_null_text(Out& o, int len) {
    char tmp[32];
    if (len == -3) {
        o.puts("(nul)[SQL_NTS]");
        return;
    }
    snprintf(tmp, sizeof tmp, "(nul)[%d]", len);
    o.puts(tmp);
}

// Closes a quoted text with its length, "'[SQL_NTS]" or "'[n]". A text that
// was cut is closed within the reserve, after its "...".
void put_text_end(Out& o, int len) {
    char tmp[32];
    if (len == -3)
        snprintf(tmp, sizeof tmp, "'[SQL_NTS]");
    else
        snprintf(tmp, sizeof tmp, "'[%d]", len);
    if (!o.stopped) {
        o.puts(tmp);
        return;
    }
    // put refuses everything after a cut, so the closing is copied directly. It has at most 14
    // characters, as in '[-2147483648], and fits the reserve of 20 together with the three dots.
    for (const char* t = tmp; *t && o.n + 1 < o.size; t++) o.buf[o.n++] = *t;
}

}  // namespace

// The letters are not those of printf: there are no widths, flags or precision, and q, Q and T
// take two arguments, a pointer and an int length. The result is the number of characters stored,
// dots included, not the length the full text would have needed. A null format counts as empty.
int xero_vsprintf(char* buffer, size_t size, const char* format, va_list list) {
    if (!buffer || size == 0) return 0;
    Out o{buffer, size};
    char tmp[64];
    for (const char* f = format ? format : ""; *f && !o.stopped; f++) {
        if (*f != '%') {
            o.put(*f);
            continue;
        }
        f++;
        // A single percent sign at the end of the format prints nothing; going on would step past
        // the terminating zero.
        if (!*f) break;
        switch (*f) {
            case 's': {
                const char* s = va_arg(list, const char*);
                if (!s) {
                    o.puts("null");
                    break;
                }
                for (; *s && !o.stopped; s++) put_byte(o, static_cast<unsigned char>(*s), false);
                break;
            }
            case 'q': {
                const char* s = va_arg(list, const char*);
                int len = va_arg(list, int);
                if (!s) {
                    put_null_text(o, len);
                    break;
                }
                o.put('\'');
                // A length of -3 means zero-terminated text, a positive one is an exact byte count
                // that may run over zero bytes, and other values give an empty text. "abc" with 2
                // prints 'ab'[2].
                size_t count = len == -3 ? strlen(s) : (len > 0 ? static_cast<size_t>(len) : 0);
                for (size_t i = 0; i < count && !o.stopped; i++)
                    put_byte(o, static_cast<unsigned char>(s[i]), false);
                put_text_end(o, len);
                break;
            }
            case 'Q':
            case 'T': {
                const uint16_t* s = va_arg(list, const uint16_t*);
                int len = va_arg(list, int);
                if (!s) {
                    put_null_text(o, len);
                    break;
                }
                o.put('\'');
                // Same length rules as for q, but counted in 16-bit units. A unit of 0x20AC prints
                // as \x20AC.
                size_t count = 0;
                if (len == -3)
                    while (s[count]) count++;
                else if (len > 0)
                    count = static_cast<size_t>(len);
                for (size_t i = 0; i < count && !o.stopped; i++) {
                    if (s[i] >= 0x80) {
                        snprintf(tmp, sizeof tmp, "\\x%04X", s[i]);
                        o.puts(tmp);
                    } else {
                        o.put(static_cast<char>(s[i]));
                    }
                }
                put_text_end(o, len);
                break;
            }
            case 'S': {
                const w_string* w = va_arg(list, const w_string*);
                if (!w) {
                    o.puts("(nul)");
                    break;
                }
                // The text ends at len or at the first zero unit, whichever comes first.
                for (int i = 0; i < w->len && w->buffer[static_cast<size_t>(i)] && !o.stopped; i++)
                    put_byte(o, static_cast<unsigned char>(w->buffer[static_cast<size_t>(i)]),
                             true);
                break;
            }
            case 'd':
                snprintf(tmp, sizeof tmp, "%d", va_arg(list, int));
                o.puts(tmp);
                break;
            case 'x':
                snprintf(tmp, sizeof tmp, "%x", va_arg(list, unsigned));
                o.puts(tmp);
                break;
            case 'X':
                snprintf(tmp, sizeof tmp, "%X", va_arg(list, unsigned));
                o.puts(tmp);
                break;
            // The letter l is a complete conversion and reads 64 bits, so callers must pass an
            // int64_t. Writing "%ld" would print the number followed by a letter d.
            case 'l':
                snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(va_arg(list, int64_t)));
                o.puts(tmp);
                break;
            case 'u':
                snprintf(tmp, sizeof tmp, "%ld", static_cast<long>(va_arg(list, int64_t)));
                o.puts(tmp);
                break;
            case 'p':
                snprintf(tmp, sizeof tmp, "%p", va_arg(list, void*));
                o.puts(tmp);
                break;
            case 'c':
                o.put(static_cast<char>(va_arg(list, int)));
                break;
            case 'r': {
                int rc = va_arg(list, int);
                switch (rc) {
                    case 0:
                        o.puts("SQL_SUCCESS");
                        break;
                    case 1:
                        o.puts("SQL_SUCCESS_WITH_INFO");
                        break;
                    case 100:
                        o.puts("SQL_NO_DATA");
                        break;
                    case -1:
                        o.puts("SQL_ERROR");
                        break;
                    default:
                        snprintf(tmp, sizeof tmp, "%d", rc);
                        o.puts(tmp);
                }
                break;
            }
            case '%':
                o.put('%');
                break;
            // An unknown letter prints nothing and takes no argument; a value passed for it would
            // be read by the next conversion instead.
            default:
                break;
        }
    }
    // Out keeps n below size, so the terminating zero fits even after a cut.
    buffer[o.n < size ? o.n : size - 1] = '\0';
    return static_cast<int>(o.n);
}

int xero_sprintf(char* buffer, size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = xero_vsprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}

// ---------------------------------------------------------------- output

namespace {

// One slot stays free to tell a full ring from an empty one, so at most 99999 lines are held.
constexpr size_t ROWS = 100000;

std::mutex log_mutex;
std::vector<std::string> ring_rows;  // sized at the first stored line
// Null until the first line is stored, which also tells store_line_locked that the signal handler
// is not installed yet.
std::vector<std::string>* ring = nullptr;
// The lines run from ring_oldest up to, but not including, ring_write; equal indexes mean an empty
// ring.
size_t ring_write = 0, ring_oldest = 0;
std::string ring_log_name;
int ring_log_flag = 0;
volatile sig_atomic_t dump_requested = 0;

void on_sigusr1(int) {
    dump_requested = 1;
}

void install_handler() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_sigusr1;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted go on after the signal instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
}

// With LOG_PROCESS the process id is added in hex, so processes sharing one setting write to
// different files.
std::string file_name(const char* name, int flag) {
    if (!(flag & LOG_PROCESS)) return name;
    char buf[300];
    snprintf(buf, sizeof buf, "%s.%08X.%08X", name, static_cast<unsigned>(xero_getpid()),
             static_cast<unsigned>(xero_getpid()));
    return buf;
}

// Runs under log_mutex, so texts from different threads are not mixed. The result of the file
// append is dropped: a failed write does not disturb the caller.
void write_out(const std::string& log_name, int flag, const std::string& text) {
    if (!log_name.empty()) {
        (void)append_log_text(file_name(log_name.c_str(), flag).c_str(), text);
    } else {
        fwrite(text.data(), 1, text.size(), stderr);
        fflush(stderr);
    }
}

void store_line_locked(const std::string& line) {
    // The rows are allocated only when a context first logs to memory; others never pay for them.
    if (!ring) {
        ring_rows.resize(ROWS);
        ring = &ring_rows;
        install_handler();
    }
    (*ring)[ring_write] = line;
    ring_write = (ring_write + 1) % ROWS;
    // The ring is full when the write index catches up. The oldest line is then given up and its
    // slot becomes the free one: after writing slot 99999 with the oldest at 0, slot 0 is emptied
    // and the oldest moves to 1.
    if (ring_write == ring_oldest) {
        (*ring)[ring_oldest].clear();
        (*ring)[ring_oldest].shrink_to_fit();
        ring_oldest = (ring_oldest + 1) % ROWS;
    }
}

// Pads to 99 characters so that the closing star lands in column 100, under the rows of 100 stars.
// Longer text is not cut.
std::string framed(const char* text) {
    std::string s = text;
    if (s.size() < 99) s.append(99 - s.size(), ' ');
    return s + "*\n";
}

// Collects the whole dump in one string and writes it with a single call, emptying the slots on
// the way. A ring that exists but is empty yields just the two banners.
void dump_locked() {
    if (!ring) return;
    std::string out;
    std::string stars(100, '*');
    out +=
        stars + "\n" + framed("*") + framed("*   Start of log dump") + framed("*") + stars + "\n";
    for (size_t i = ring_oldest; i != ring_write; i = (i + 1) % ROWS) {
        out += (*ring)[i] + "\n";
        (*ring)[i].clear();
        (*ring)[i].shrink_to_fit();
    }
    out += stars + "\n" + framed("*") + framed("*   End of log dump") + framed("*") + stars + "\n";
    // Equal indexes also let the next message choose the destination of the following dump.
    ring_oldest = ring_write = 0;
    write_out(ring_log_name, ring_log_flag, out);
    install_handler();
}

void check_dump_request_locked() {
    if (dump_requested) {
        // Cleared before the dump, so a signal that arrives during it is kept for the next log
        // call.
        dump_requested = 0;
        dump_locked();
    }
}

// Compares whole values, not bits: a combination of modes comes out as unknown.
const char* mode_word(int mode) {
    switch (mode) {
        case LOG_ENTRY:
            return "ENTRY:\t";
        case LOG_EXIT:
            return "EXIT:\t";
        case LOG_DETAIL:
            return "DETAIL:\t";
        case LOG_ERROR:
            return "ERROR:\t";
        case LOG_PKT:
            return "PKTDUMP:\t";
        default:
            return "UNKNOWN MODE";
    }
}

std::string header(const s_context* ctx, const char* unit, int line, int mode, bool memory,
                   bool packet) {
    // A continuation belongs to the message before it and so carries no time or position.
    if (mode == LOG_ADDITIONAL) return "\t\t+\t ";
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    char buf[512];
    // The memory form shows milliseconds, the other microseconds: 45678 microseconds give 045 here
    // and 045678 below.
    if (memory)
        snprintf(buf, sizeof buf, "%s[TID=%X][TIME=%ld.%03d][%s:%d][%p%s]\n\t\t%s ",
                 packet ? "CVSQLODBC:" : "CVQZODBC:", static_cast<unsigned>(xero_getpid()),
                 static_cast<long>(tv.tv_sec), static_cast<int>(tv.tv_usec / 1000), unit, line,
                 static_cast<const void*>(ctx), "(XEROCONTEXT)", mode_word(mode));
    else
        snprintf(buf, sizeof buf, "CVQZODBC:[TID=%X][TIME=%ld.%06ld][%s:%d][%p%s]\n\t\t%s ",
                 static_cast<unsigned>(xero_getpid()), static_cast<long>(tv.tv_sec),
                 static_cast<long>(tv.tv_usec), unit, line, static_cast<const void*>(ctx),
                 "(XEROCONTEXT)", mode_word(mode));
    return buf;
}

// Dump lines of a packet: ten spaces, 16 bytes in hex, two spaces, the bytes
// as characters.
std::vector<std::string> dump_lines(const std::string& data) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < data.size(); i += 16) {
        std::string hex = "          ", chars;
        size_t n = std::min<size_t>(16, data.size() - i);
        for (size_t j = 0; j < 16; j++) {
            if (j < n) {
                unsigned char c = static_cast<unsigned char>(data[i + j]);
                char b[4];
                snprintf(b, sizeof b, "%02X ", c);
                hex += b;
                chars += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
            } else {
                // A short last row is filled with blanks to keep the character column aligned: 20
                // bytes leave 4 in the second row, followed by 12 times three blanks.
                hex += "   ";
            }
        }
        lines.push_back(hex + "  " + chars);
    }
    return lines;
}

// Takes text and packet already masked and holds the mutex to the end, so a message and its dump
// rows stay together.
void emit(const s_context* ctx, const char* unit, int line, int mode, const std::string& text,
          const std::string* packet) {
    std::lock_guard<std::mutex> lock(log_mutex);
    // Done before anything is stored, so a requested dump holds the lines up to, but not
    // including, this message.
    check_dump_request_locked();
    bool memory = ctx->log.flags & LOG_MEMTILLERR;
    // Packet dumps are marked as such whatever level asked for them.
    std::string head = header(ctx, unit, line, packet ? LOG_PKT : mode, memory, packet != nullptr);
    std::string msg = head + text;
    // The limit covers head and text together; the packet rows are added later and are not cut.
    if (msg.size() > 2047) msg.resize(2047);
    if (memory) {
        if (!ring || ring_write == ring_oldest) {
            // The context whose message starts the (empty) ring names the dump.
            ring_log_name = ctx->log.file;
            ring_log_flag = ctx->log.flags;
        }
        store_line_locked(msg);
        if (packet && !packet->empty()) {
            store_line_locked("");
            for (const auto& l : dump_lines(*packet)) store_line_locked(l);
            store_line_locked("");
        }
        // The error itself is already stored and so closes the dump.
        if (mode == LOG_ERROR) dump_locked();
        return;
    }
    std::string out = msg;
    if (packet && !packet->empty()) {
        auto lines = dump_lines(*packet);
        for (const auto& l : lines) out += "\n" + l;
        // A partial last row is followed by an empty line; 20 bytes get one, 32 bytes do not.
        if (packet->size() % 16) out += "\n";
    }
    out += "\n";
    write_out(ctx->log.file, ctx->log.flags, out);
}

}  // namespace

bool xero_log_enabled(const s_context* ctx, int mode) {
    if (!ctx) return false;
    int flag = ctx->log.flags;
    // LOG_ADDITIONAL is no mask bit to be set by itself, so it is answered from LOG_DETAIL.
    if (mode == LOG_ADDITIONAL) return flag & LOG_DETAIL;
    return flag & mode;
}

void log_msg(const s_context* ctx, const char* unit, int line, int mode, const char* format, ...) {
    // XLOG has tested this already; the test here serves direct callers.
    if (!ctx || !xero_log_enabled(ctx, mode)) return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    xero_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    emit(ctx, unit, line, mode, mask_secrets(text), nullptr);
}

void log_pkt(const s_context* ctx, const char* unit, int line, int mode, const char* packet,
             size_t len, const char* format, ...) {
    // Only LOG_PKT decides here. The mode passed in matters later, when LOG_ERROR makes emit write
    // out the ring.
    if (!ctx || !(ctx->log.flags & LOG_PKT)) return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    xero_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The packet is taken by length, so it needs no terminating zero and may contain zero bytes.
    std::string data = mask_secrets(std::string_view(packet, len));
    emit(ctx, unit, line, mode, mask_secrets(text), &data);
}

// Stores a line in the ring whatever the log mask says. Without a context the destination chosen
// earlier stays in force.
void write_log_buf(const s_context* ctx, const char* line) {
    std::lock_guard<std::mutex> lock(log_mutex);
    if ((!ring || ring_write == ring_oldest) && ctx) {
        ring_log_name = ctx->log.file;
        ring_log_flag = ctx->log.flags;
    }
    store_line_locked(mask_secrets(line ? line : ""));
}

void dump_log() {
    std::lock_guard<std::mutex> lock(log_mutex);
    // This dump also answers a signal that is still pending.
    dump_requested = 0;
    dump_locked();
}

size_t xero_log_ring_size() {
    std::lock_guard<std::mutex> lock(log_mutex);
    // ROWS is added first because the indexes are unsigned: write 5 and oldest 10 give 99995
    // instead of wrapping below zero.
    return ring ? (ring_write + ROWS - ring_oldest) % ROWS : 0;
}
