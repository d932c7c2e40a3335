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
// Secrets never reach the trace: every message and packet goes through
// xero_mask_secrets, which hides Authorization values, token, code, secret
// and password fields in headers, forms, JSON and XML.
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "net/xero_http.h"

// ---------------------------------------------------------------- formatter

namespace {

// Output cursor over a buffer owned by the caller. Text goes in through put, which keeps the last
// 20 bytes free; once a character would enter that reserve the cursor stops for good and later
// characters are dropped. The reserve leaves space for the dots, the closing length of a quoted
// text and the terminating NUL.
struct Out {
    char* buf;
    size_t size;
    size_t n = 0;
    bool stopped = false;

    // Room left before the reserve of 20 characters.
    bool room() const { return size > 20 && n + 20 < size; }
    // With a size of 2048 the characters at positions 0 to 2027 are taken; the next one is
    // replaced by the dots. A buffer of 20 bytes or less has no room from the start, so it gets
    // dots at most.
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
    // Writes past the reserve mark on purpose, but keeps one byte for the NUL: a 3-byte buffer
    // gets two dots. The flag is set first, so the dots appear once however often this is called.
    void stop() {
        if (stopped) return;
        stopped = true;
        const char* dots = "...";
        while (*dots && n + 1 < size) buf[n++] = *dots++;
    }
};

// Bytes from 0x80 up become hex escapes, so the trace does not depend on a character set: 0xE9
// gives \xE9, or \x00E9 when wide. Control characters below 0x80 pass unchanged.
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
    // A length of -3 means NUL-terminated, as the printed SQL_NTS shows; the text conversions
    // below use the same value.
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
    // Bypasses put, which drops everything once stopped. After the dots 17 bytes are left, and the
    // longest ending, a quote and a bracketed 11-character number, takes 14 plus the NUL.
    for (const char* t = tmp; *t && o.n + 1 < o.size; t++) o.buf[o.n++] = *t;
}

}  // namespace

// Formats with its own set of one-letter conversions, not those of printf. There are no flags,
// widths or precisions: in "%02X" the 0 is taken as an unknown letter and "2X" is printed as text,
// with no argument consumed. Returns the length actually written, so a cut text cannot be
// recognised by comparing the result with the size.
int xero_vsprintf(char* buffer, size_t size, const char* format, va_list list) {
    if (!buffer || size == 0) return 0;
    Out o{buffer, size};
    char tmp[64];
    // A null format counts as empty. The loop ends as soon as the output is cut, and arguments not
    // yet fetched stay unread.
    for (const char* f = format ? format : ""; *f && !o.stopped; f++) {
        if (*f != '%') {
            o.put(*f);
            continue;
        }
        f++;
        // A lone percent sign at the end of the format is dropped; going on would step past the
        // terminator.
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
            // Takes two arguments, pointer and length. "abc" with length 2 gives 'ab'[2], and with
            // -3 gives 'abc'[SQL_NTS]. Both must be fetched even for a null pointer, or the later
            // conversions would read the wrong arguments.
            case 'q': {
                const char* s = va_arg(list, const char*);
                int len = va_arg(list, int);
                if (!s) {
                    put_null_text(o, len);
                    break;
                }
                o.put('\'');
                // Zero and negative lengths other than -3 print no characters, but the length
                // itself still appears after the quotes.
                size_t count = len == -3 ? strlen(s) : (len > 0 ? static_cast<size_t>(len) : 0);
                for (size_t i = 0; i < count && !o.stopped; i++)
                    put_byte(o, static_cast<unsigned char>(s[i]), false);
                put_text_end(o, len);
                break;
            }
            case 'Q':
            // Same argument pair as q, but the text and its length are in 16-bit units. Units from
            // 0x80 up are escaped one by one, so a surrogate pair shows as two escapes.
            case 'T': {
                const uint16_t* s = va_arg(list, const uint16_t*);
                int len = va_arg(list, int);
                if (!s) {
                    put_null_text(o, len);
                    break;
                }
                o.put('\'');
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
                // Ends at the counted length or at a zero character, whichever comes first.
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
            // The letter l is the whole conversion and needs a 64-bit argument; "%ld" would print
            // the number followed by a plain d.
            case 'l':
                snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(va_arg(list, int64_t)));
                o.puts(tmp);
                break;
            // Also fetches a 64-bit signed argument, unlike the printf conversion of the same
            // letter, so callers must widen an int before passing it.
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
            // Prints a return code by name; codes without a case here appear as plain numbers.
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
            // An unknown letter prints nothing and takes no argument, so an argument passed for it
            // would be read by the next conversion.
            default:
                break;
        }
    }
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

// ---------------------------------------------------------------- masking

namespace {

// Fixed width, so the trace does not reveal how long the hidden value was.
constexpr const char* MASK = "********";

struct SecretName {
    const char* name;
    bool any_case;   // also matched in other letter cases
    bool only_form;  // only as name=value (the word is common in XML replies)
};

// Names are matched as whole words by find_name, so an entry does not cover longer names that
// contain it; each spelling needs its own entry.
const SecretName secret_names[] = {
    {"refresh_token", true, false}, {"access_token", true, false},    {"id_token", true, false},
    {"client_secret", true, false}, {"password", true, false},        {"proxy_pass", true, false},
    {"code", false, true},          {"oauth_signature", true, false},
};

// The hyphen and underscore count as part of a word, which keeps "code" from matching inside
// "error_code".
bool word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// Masks the value that follows a secret name at text[pos] (just past the
// name). Returns the position after the masked value.
size_t mask_value(std::string& t, size_t pos, bool only_form) {
    size_t p = pos;
    if (p < t.size() && t[p] == '"') p++;  // closing quote of a JSON name
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) p++;
    // Without a separator there is no value to hide. Returning pos, which is already past the
    // name, lets the caller's search move on.
    if (p >= t.size()) return pos;
    char sep = t[p];
    // Form style: "code=abc&state=1" becomes "code=********&state=1".
    if (sep == '=') {
        size_t s = p + 1, e = s;
        while (e < t.size() && !strchr("&\r\n \t;\",'<", t[e])) e++;
        if (e == s) return e;
        t.replace(s, e - s, MASK);
        // The returned position lies behind the inserted mask, whose length may differ from that
        // of the value, so the search resumes at the right place in the changed text.
        return s + strlen(MASK);
    }
    // The colon and tag styles below are skipped for such names, so a JSON or XML field called
    // code stays readable.
    if (only_form) return pos;
    // JSON and header style. A quoted value keeps its quotes; one whose closing quote is absent,
    // as in a cut message, is masked to the end of the text.
    if (sep == ':') {
        size_t s = p + 1;
        while (s < t.size() && (t[s] == ' ' || t[s] == '\t')) s++;
        if (s < t.size() && t[s] == '"') {
            size_t e = t.find('"', s + 1);
            if (e == std::string::npos) e = t.size();
            t.replace(s + 1, e - s - 1, MASK);
            return s + 1 + strlen(MASK);
        }
        // An unquoted value runs to a comma, a closing brace or the line end, so spaces inside it
        // are masked too.
        size_t e = s;
        while (e < t.size() && !strchr(",}\r\n", t[e])) e++;
        if (e == s) return e;
        t.replace(s, e - s, MASK);
        return s + strlen(MASK);
    }
    // XML style: the name ended an opening tag, and the value reaches to the next tag, or to the
    // end of the text if none follows.
    if (sep == '>') {
        size_t s = p + 1;
        size_t e = t.find('<', s);
        if (e == std::string::npos) e = t.size();
        if (e == s) return e;
        t.replace(s, e - s, MASK);
        return s + strlen(MASK);
    }
    return pos;
}

// Returns the offset of the next whole-word match at or after from, or npos. With header set a
// preceding hyphen is accepted, which is how "Proxy-Authorization" is found by searching for
// "authorization".
size_t find_name(const std::string& t, const char* name, bool any_case, size_t from,
                 bool header = false) {
    size_t n = strlen(name);
    for (size_t i = from; i + n <= t.size(); i++) {
        bool eq = any_case ? strncasecmp(t.data() + i, name, n) == 0 : t.compare(i, n, name) == 0;
        if (!eq) continue;
        if (i > 0 && word_char(t[i - 1]) && !(header && t[i - 1] == '-')) continue;
        if (i + n < t.size() && word_char(t[i + n])) continue;
        return i;
    }
    return std::string::npos;
}

}  // namespace

// Works on a copy in two passes: authorization lines first, then each listed name over the whole
// text. "Authorization: Bearer abc" becomes "Authorization: Bearer ********".
std::string xero_mask_secrets(const std::string& text) {
    std::string t = text;
    // Authorization and Proxy-Authorization header values: keep the scheme.
    for (size_t at = 0;
         (at = find_name(t, "authorization", true, at, true)) != std::string::npos;) {
        size_t p = at + strlen("authorization");
        // The word without a colon directly after it is ordinary text, so the search continues
        // behind it.
        if (p >= t.size() || t[p] != ':') {
            at = p;
            continue;
        }
        p++;
        while (p < t.size() && t[p] == ' ') p++;
        while (p < t.size() && t[p] != ' ' && t[p] != '\r' && t[p] != '\n') p++;  // scheme
        while (p < t.size() && t[p] == ' ') p++;
        size_t e = p;
        while (e < t.size() && t[e] != '\r' && t[e] != '\n') e++;
        if (e > p) t.replace(p, e - p, MASK);
        at = p + strlen(MASK);
    }
    for (const auto& s : secret_names) {
        for (size_t at = 0; (at = find_name(t, s.name, s.any_case, at)) != std::string::npos;)
            at = mask_value(t, at + strlen(s.name), s.only_form);
    }
    return t;
}

// ---------------------------------------------------------------- output

namespace {

// One slot stays unused to tell a full ring from an empty one, so at most 99999 entries are held.
constexpr size_t ROWS = 100000;

// Guards the ring variables below and is held while output is written. Functions ending in _locked
// expect the caller to hold it; it is not recursive, so they must not take it again.
std::mutex log_mutex;
std::vector<std::string> ring_rows;  // sized at the first stored line
// Null until the first line is stored, which also tells that the signal handler has not been
// installed yet.
std::vector<std::string>* ring = nullptr;
// Next slot to write and oldest slot still held; equal values mean an empty ring.
size_t ring_write = 0, ring_oldest = 0;
// Copied from the context that starts a filling of the ring, because the dump may come later,
// through a call that has no context.
std::string ring_log_name;
int ring_log_flag = 0;
// This type is one a signal handler may write to; the handler must not touch the mutex or the
// ring.
volatile sig_atomic_t dump_requested = 0;

void on_sigusr1(int) {
    dump_requested = 1;
}

void install_handler() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_sigusr1;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets restartable system calls resume after the signal instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
}

std::string file_name(const char* name, int flag) {
    if (!(flag & LOG_PROCESS)) return name;
    char buf[300];
    // The process number is printed twice, as 8 hex digits each: 0x1234 gives
    // name.00001234.00001234. A 255-character name plus these 18 characters and the NUL fits the
    // buffer.
    snprintf(buf, sizeof buf, "%s.%08X.%08X", name, static_cast<unsigned>(xero_getpid()),
             static_cast<unsigned>(xero_getpid()));
    return buf;
}

// Opens the log file for appending, readable by its owner only when new.
FILE* open_log(const std::string& path) {
    // O_APPEND puts each write at the current end, so processes sharing one file do not overwrite
    // each other. O_CLOEXEC keeps the descriptor out of programs started by exec.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "a");
    // Once fdopen succeeds the descriptor belongs to the stream and goes with fclose; after a
    // failure it must be closed here.
    if (!f) close(fd);
    return f;
}

void write_out(const char* log_name, int flag, const std::string& text) {
    if (log_name && *log_name) {
        FILE* f = open_log(file_name(log_name, flag));
        // Logging has no way to report its own failure: when the file cannot be opened the text is
        // dropped and the caller goes on.
        if (!f) return;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    } else {
        fwrite(text.data(), 1, text.size(), stderr);
        fflush(stderr);
    }
}

void store_line_locked(const std::string& line) {
    // The slots are allocated at first use, so a process that never logs to memory does not pay
    // for them, and SIGUSR1 keeps its earlier disposition until then.
    if (!ring) {
        ring_rows.resize(ROWS);
        ring = &ring_rows;
        install_handler();
    }
    (*ring)[ring_write] = line;
    ring_write = (ring_write + 1) % ROWS;
    // The write position has caught up with the oldest entry, which is given up. The first time
    // this happens is after 100000 lines: the position wraps to 0, slot 0 is cleared and the
    // oldest becomes 1.
    if (ring_write == ring_oldest) {
        (*ring)[ring_oldest].clear();
        (*ring)[ring_oldest].shrink_to_fit();
        ring_oldest = (ring_oldest + 1) % ROWS;
    }
}

std::string framed(const char* text) {
    std::string s = text;
    // Pads to 99 columns so that the closing star lines up with the rows of 100 stars; longer text
    // is not cut.
    if (s.size() < 99) s.append(99 - s.size(), ' ');
    return s + "*\n";
}

// Writes the ring oldest first and empties it. The text is collected and written in one go, so the
// file is opened once. A ring that exists but is empty still produces the start and end banners.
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
    // Equal indexes mark the ring as empty, so the next message also sets the name and flags for
    // the next dump.
    ring_oldest = ring_write = 0;
    write_out(ring_log_name.c_str(), ring_log_flag, out);
    // Puts the handler back in case other code in the process has replaced it since.
    install_handler();
}

void check_dump_request_locked() {
    if (dump_requested) {
        // Cleared before the dump, so a signal that arrives while it runs asks for another one
        // instead of being lost.
        dump_requested = 0;
        dump_locked();
    }
}

// Compares whole values, not bits: a combination of modes falls to the default.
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

std::string header(const void* handle, const char* unit, int line, int mode, bool memory,
                   bool packet) {
    // Continuation lines carry no time or place, since they belong to the message before them.
    if (mode == LOG_ADDITIONAL) return "\t\t+\t ";
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // The handle records begin with s_gen, so the type can be read before knowing which record
    // this is.
    const auto* gen = static_cast<const s_gen*>(handle);
    bool is_ctx = gen && gen->handle_type == XERO_CONTEXT_HANDLE;
    char buf[512];
    // Lines kept in memory show milliseconds, those written directly show microseconds.
    if (memory)
        snprintf(buf, sizeof buf, "%s[TID=%X][TIME=%ld.%03d][%s:%d][%p%s]\n\t\t%s ",
                 packet ? "CVSQLODBC:" : "CVQZODBC:", static_cast<unsigned>(xero_getpid()),
                 static_cast<long>(tv.tv_sec), static_cast<int>(tv.tv_usec / 1000), unit, line,
                 handle, is_ctx ? "(XEROCONTEXT)" : "", mode_word(mode));
    else
        snprintf(buf, sizeof buf, "CVQZODBC:[TID=%X][TIME=%ld.%06ld][%s:%d][%p%s]\n\t\t%s ",
                 static_cast<unsigned>(xero_getpid()), static_cast<long>(tv.tv_sec),
                 static_cast<long>(tv.tv_usec), unit, line, handle, is_ctx ? "(XEROCONTEXT)" : "",
                 mode_word(mode));
    return buf;
}

// Dump lines of a packet: ten spaces, 16 bytes in hex, two spaces, the bytes
// as characters.
std::vector<std::string> dump_lines(const std::string& data) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < data.size(); i += 16) {
        std::string hex = "          ", chars;
        size_t n = std::min<size_t>(16, data.size() - i);
        // Always runs over 16 columns: a short last row is filled with three blanks per absent
        // byte, so its characters line up with the rows above. 18 bytes give a second row with 2
        // values and 42 blanks.
        for (size_t j = 0; j < 16; j++) {
            if (j < n) {
                unsigned char c = static_cast<unsigned char>(data[i + j]);
                char b[4];
                snprintf(b, sizeof b, "%02X ", c);
                hex += b;
                chars += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
            } else {
                hex += "   ";
            }
        }
        lines.push_back(hex + "  " + chars);
    }
    return lines;
}

// Common end of log_msg and log_pkt, which have already checked the mask and hidden secrets. One
// lock spans the whole call, so a message and its dump rows stay together when several threads
// log. ctx must not be null; handle is only printed and inspected for its type.
void emit(XEROCONTEXT ctx, const void* handle, const char* unit, int line, int mode,
          const std::string& text, const std::string* packet) {
    std::lock_guard<std::mutex> lock(log_mutex);
    // Done before the new message is stored, so a requested dump ends with the previous one. It
    // runs for messages of contexts that do not log to memory as well.
    check_dump_request_locked();
    bool memory = ctx->_generic.log_flag & LOG_MEMTILLERR;
    // Packet dumps are marked as such whatever level asked for them.
    std::string head =
        header(handle, unit, line, packet ? LOG_PKT : mode, memory, packet != nullptr);
    std::string msg = head + text;
    // Limits heading and text together; the packet rows that follow are not counted.
    if (msg.size() > 2047) msg.resize(2047);
    if (memory) {
        // Must be tested before the line is stored, because afterwards the ring is no longer
        // empty.
        if (!ring || ring_write == ring_oldest) {
            // The context whose message starts the (empty) ring names the dump.
            ring_log_name = ctx->log_name;
            ring_log_flag = ctx->_generic.log_flag;
        }
        // The heading contains a line break, so one slot can hold several lines of output.
        store_line_locked(msg);
        if (packet && !packet->empty()) {
            store_line_locked("");
            for (const auto& l : dump_lines(*packet)) store_line_locked(l);
            store_line_locked("");
        }
        // Comes last, so the dump ends with the error and its packet. log_msg passes an error on
        // only when the mask has LOG_ERROR; with LOG_MEMTILLERR alone its errors do not trigger a
        // dump.
        if (mode == LOG_ERROR) dump_locked();
        return;
    }
    std::string out = msg;
    if (packet && !packet->empty()) {
        auto lines = dump_lines(*packet);
        for (const auto& l : lines) out += "\n" + l;
        // A short last row is followed by an empty line: 18 bytes add one, 32 bytes do not.
        if (packet->size() % 16) out += "\n";
    }
    out += "\n";
    write_out(ctx->log_name, ctx->_generic.log_flag, out);
}

}  // namespace

// XLOG asks this first, so the arguments of a disabled message are not even evaluated. A handle
// that leads to no context logs nothing.
bool xero_log_enabled(const void* handle, int mode) {
    XEROCONTEXT ctx = xero_extract_context(handle);
    if (!ctx) return false;
    int flag = ctx->_generic.log_flag;
    if (mode == LOG_ADDITIONAL) return flag & LOG_DETAIL;
    return flag & mode;
}

void log_msg(const void* handle, const char* unit, int line, int mode, const char* format, ...) {
    XEROCONTEXT ctx = xero_extract_context(handle);
    if (!ctx || !xero_log_enabled(handle, mode)) return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    xero_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    // Masking follows formatting, so a name in the format and a secret passed as its argument are
    // seen together, as in "access_token=%s".
    emit(ctx, handle, unit, line, mode, xero_mask_secrets(text), nullptr);
}

void log_pkt(const void* handle, const char* unit, int line, int mode, const void* packet,
             size_t len, const char* format, ...) {
    XEROCONTEXT ctx = xero_extract_context(handle);
    // Tests LOG_PKT alone; mode does not decide whether the packet is logged, but LOG_ERROR still
    // makes emit write out the ring.
    if (!ctx || !(ctx->_generic.log_flag & LOG_PKT)) return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    xero_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    // Masked before the hex dump, or the secret would be readable there. The dumped size can
    // therefore differ from len, which must be the number of readable bytes at packet.
    std::string data = xero_mask_secrets(std::string(static_cast<const char*>(packet), len));
    emit(ctx, handle, unit, line, mode, xero_mask_secrets(text), &data);
}

// Stores a line in the ring without looking at the log mask and without starting a dump. A null
// line becomes an empty entry, and a null ctx leaves the destination of the dump as it was.
void write_log_buf(XEROCONTEXT ctx, const char* line) {
    std::lock_guard<std::mutex> lock(log_mutex);
    if ((!ring || ring_write == ring_oldest) && ctx) {
        ring_log_name = ctx->log_name;
        ring_log_flag = ctx->_generic.log_flag;
    }
    store_line_locked(xero_mask_secrets(line ? line : ""));
}

void dump_log() {
    std::lock_guard<std::mutex> lock(log_mutex);
    // This dump also answers a pending signal, so the next log call does not write a second one.
    dump_requested = 0;
    dump_locked();
}

size_t xero_log_ring_size() {
    std::lock_guard<std::mutex> lock(log_mutex);
    // Adding ROWS first keeps the unsigned subtraction from wrapping below zero: write 5 and
    // oldest 10 give 99995. Counts slots, including the empty ones around packet rows.
    return ring ? (ring_write + ROWS - ring_oldest) % ROWS : 0;
}
