// Trace lines and work-file helpers. The trace file and level are process
// state behind a mutex, since statements of different connections may run
// on different threads.
#include "support/trace.h"

#include <fcntl.h>
#include <sql.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "support/connstr.h"
#include "support/strbuf.h"

namespace {

// Guards trace_path and trace_levels. append_log_text does not take it, so it can be called while
// the mutex is held.
std::mutex trace_mutex;
std::string trace_path;  // empty: not tracing
int trace_levels = 0;

// Null for a code without a name here; the caller then prints the number.
const char* return_code_name(int rc) {
    switch (rc) {
        case SQL_SUCCESS:
            return "SQL_SUCCESS";
        case SQL_SUCCESS_WITH_INFO:
            return "SQL_SUCCESS_WITH_INFO";
        case SQL_ERROR:
            return "SQL_ERROR";
        case SQL_INVALID_HANDLE:
            return "SQL_INVALID_HANDLE";
        case SQL_NO_DATA:
            return "SQL_NO_DATA";
        case SQL_NEED_DATA:
            return "SQL_NEED_DATA";
        case SQL_STILL_EXECUTING:
            return "SQL_STILL_EXECUTING";
        default:
            return nullptr;
    }
}

// Any negative length, not just SQL_NTS, means that text is NUL-terminated.
void append_text(std::string& out, const char* text, long length) {
    if (!text) {
        out += "(null)";
        return;
    }
    if (length == SQL_NTS || length < 0)
        out += text;
    else
        out.append(text, static_cast<size_t>(length));
}

void append_printf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void append_printf(std::string& out, const char* fmt, ...) {
    // Enough for the single numbers and pointers passed in. vsnprintf returns the untruncated
    // length, so the append is limited to what buf really holds.
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

// Formats the ODBC directives itself and hands every other directive to
// vsnprintf one at a time.
std::string format_line(const char* format, va_list ap) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // start keeps the position of the '%' so that a standard directive can be parsed again
        // from its beginning. In the ODBC cases p stays on the conversion letter, and the loop's
        // ++p steps over it.
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            continue;
        }
        bool star = *p == '*';
        if (star) ++p;
        // Only a letter directly after "%" or "%*" is taken as an ODBC directive. "%e" is
        // therefore a return code read as int, while "%.3e" starts with '.' and goes on to the
        // standard code as a double. For the same reason "%hd" is a handle followed by the letter
        // d.
        switch (*p) {
            case 'h':
            case 'p': {
                void* ptr = va_arg(ap, void*);
                // The starred form prints the handle a void** points to, such as an output
                // argument filled in by the call being traced; a null void** prints as a null
                // pointer.
                if (star) ptr = ptr ? *static_cast<void**>(ptr) : nullptr;
                append_printf(out, "%p", ptr);
                continue;
            }
            case 'i': {
                if (star) {
                    int* ip = va_arg(ap, int*);
                    if (ip)
                        append_printf(out, "%d", *ip);
                    else
                        out += "(null)";
                } else {
                    append_printf(out, "%d", va_arg(ap, int));
                }
                continue;
            }
            case 'u':
                append_printf(out, "%u", va_arg(ap, unsigned));
                continue;
            case 'e': {
                int rc = va_arg(ap, int);
                if (const char* name = return_code_name(rc))
                    out += name;
                else
                    append_printf(out, "%d", rc);
                continue;
            }
            case 'S': {
                const char* text = va_arg(ap, const char*);
                long length;
                if (star) {
                    // The length is read through the pointer; without one the text is taken as
                    // NUL-terminated.
                    const SQLSMALLINT* lp = va_arg(ap, const SQLSMALLINT*);
                    length = lp ? *lp : SQL_NTS;
                } else {
                    length = va_arg(ap, int);
                }
                append_text(out, text, length);
                continue;
            }
            default:
                break;
        }
        // A standard directive: flags, width, precision, length, conversion.
        p = start + 1;
        while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        // The format ended inside a directive: there is no conversion to apply, and going on would
        // step past the NUL.
        if (!*p) break;
        // spec is the single directive from '%' through its conversion letter, for example "%-5d",
        // and is used as a format of its own.
        std::string spec(start, static_cast<size_t>(p - start + 1));
        char buf[512];
        const char conv = *p;
        // The argument must be fetched with the width the directive names, or every later va_arg
        // would be out of step. l, z and j are fetched as long.
        bool is_long = spec.find('l') != std::string::npos || spec.find('z') != std::string::npos ||
                       spec.find('j') != std::string::npos;
        switch (conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
            case 'c':
                if (is_long)
                    std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, long));
                else
                    std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, int));
                break;
            case 'f':
            case 'g':
            case 'e':
                std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, double));
                break;
            case 's':
                // The text of one %s is cut to the 511 characters buf can hold.
                std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, const char*));
                break;
            default:
                // An unknown conversion is copied out as written and takes no argument.
                std::snprintf(buf, sizeof buf, "%s", spec.c_str());
        }
        out += buf;
    }
    return out;
}

}  // namespace

// Opens, appends and closes on each call, so no descriptor stays open between lines. O_APPEND puts
// each write at the current end of the file. An empty text only creates or opens the file, which
// trace_open uses as its test. The mode 0600 takes effect when the file is created, not on one
// that exists.
int append_log_text(const char* path, std::string_view text) {
    if (!path || !*path) return -1;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    size_t done = 0;
    int rc = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal before any byte was written is no failure; the same rest is tried again. A
        // partial write moves done forward and the loop writes what remains.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            rc = -1;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // close can report a write error that was delayed until then.
    if (close(fd) != 0) rc = -1;
    return rc;
}

int trace_open(const char* path, int level_mask) {
    std::lock_guard<std::mutex> lock(trace_mutex);
    // Tracing is switched off before the new path is tried, so a path that cannot be opened leaves
    // it off and not on the old file.
    trace_path.clear();
    trace_levels = 0;
    if (!path) return 0;
    if (append_log_text(path, "") != 0) return -1;
    trace_path = path;
    trace_levels = level_mask;
    return 0;
}

void trace_close() {
    (void)trace_open(nullptr, 0);
}

int trace_enabled(int level) {
    std::lock_guard<std::mutex> lock(trace_mutex);
    return !trace_path.empty() && (trace_levels & level) ? 1 : 0;
}

void log_message(const char* file, int line, int level, const char* format, ...) {
    // Most calls end here when tracing is off, before any formatting.
    if (!trace_enabled(level) || !format) return;
    va_list ap;
    va_start(ap, format);
    std::string text = format_line(format, ap);
    va_end(ap);
    const char* base = file ? std::strrchr(file, '/') : nullptr;
    base = base ? base + 1 : (file ? file : "");
    std::string out = "[" + std::to_string(static_cast<long>(getpid())) + "] " + base + ":" +
                      std::to_string(line) + " " + text + "\n";
    // The text was formatted without the lock, and trace_close may have run meanwhile, so the path
    // is tested again. The write stays under the lock, which keeps lines from different threads
    // whole.
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (trace_path.empty()) return;
    (void)append_log_text(trace_path.c_str(), out);
}

// ---------------------------------------------------------------- masking

namespace {

// The mask has the same width for every secret, so the output does not show a value's length.
constexpr const char* MASK = "********";

struct SecretName {
    const char* name;
    bool any_case;   // also matched in other letter cases
    bool only_form;  // only as name=value (the word is common in XML replies)
};

// The names are matched as whole words by find_name, so the "token" entry does not hit inside
// "access_token". "code" matches in lower case only.
const SecretName secret_names[] = {
    {"refresh_token", true, false}, {"access_token", true, false},    {"id_token", true, false},
    {"client_secret", true, false}, {"password", true, false},        {"proxy_pass", true, false},
    {"code", false, true},          {"oauth_signature", true, false}, {"pwd", true, true},
    {"token", true, true},          {"entropy", true, true},
};

// '_' and '-' count as part of a word, since they join the parts of parameter and header names.
bool word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// End of a name=value value that starts at s. A braced value (connection
// strings) runs through its closing brace. Otherwise the value of a
// connection-string pair runs to its ';' (blanks, commas and quotes
// included), and any other value (forms, request lines, header parameters)
// stops at the first blank, quote, comma or '<' as well.
size_t form_value_end(const std::string& t, size_t s) {
    if (s < t.size() && t[s] == '{') {
        size_t n = connstr_braced_length(t.data() + s, t.size() - s);
        // A length of 0 is taken as a brace that is not closed: the rest of the text then belongs
        // to the value.
        return n ? s + n : t.size();
    }
    // narrow is the end by the rules for forms and headers, wide the end by those for connection
    // strings. In "PWD=my pass;UID=u" narrow stops after "my" and wide at the ';', so the whole
    // "my pass" is masked.
    size_t narrow = s, wide = s;
    while (narrow < t.size() && !strchr("&\r\n \t;\",'<", t[narrow])) narrow++;
    while (wide < t.size() && !strchr("&\r\n;", t[wide])) wide++;
    // A wide end at '&' or a line break belongs to a form or a header line, and narrow is used.
    bool pair_end = wide == t.size() || t[wide] == ';';
    // A request line at the end of the text also looks like a pair. " HTTP/" in the stretch
    // between the two ends tells it apart: for "code=abc HTTP/1.1" the value is "abc".
    if (narrow < wide && pair_end &&
        t.substr(narrow, wide - narrow).find(" HTTP/") == std::string::npos)
        return wide;
    return narrow;
}

// Masks the value that follows a secret name at text[pos] (just past the
// name). Returns the position after the masked value.
size_t mask_value(std::string& t, size_t pos, bool only_form) {
    size_t p = pos;
    if (p < t.size() && t[p] == '"') p++;  // closing quote of a JSON name
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) p++;
    if (p >= t.size()) return pos;
    char sep = t[p];
    if (sep == '=') {
        size_t s = p + 1, e = form_value_end(t, s);
        // An empty value is left empty and not given a mask.
        if (e == s) return e;
        t.replace(s, e - s, MASK);
        return s + strlen(MASK);
    }
    // From here on the separators are those of JSON or headers and of XML, which names marked
    // only_form do not use.
    if (only_form) return pos;
    if (sep == ':') {
        size_t s = p + 1;
        while (s < t.size() && (t[s] == ' ' || t[s] == '\t')) s++;
        if (s < t.size() && t[s] == '"') {
            size_t e = t.find('"', s + 1);
            // Text cut off inside the quoted value: everything to the end is masked.
            if (e == std::string::npos) e = t.size();
            t.replace(s + 1, e - s - 1, MASK);
            return s + 1 + strlen(MASK);
        }
        size_t e = s;
        while (e < t.size() && !strchr(",}\r\n", t[e])) e++;
        if (e == s) return e;
        t.replace(s, e - s, MASK);
        return s + strlen(MASK);
    }
    if (sep == '>') {
        size_t s = p + 1;
        // The value of an XML element runs from its '>' to the next '<', or to the end when the
        // text was cut off.
        size_t e = t.find('<', s);
        if (e == std::string::npos) e = t.size();
        if (e == s) return e;
        t.replace(s, e - s, MASK);
        return s + strlen(MASK);
    }
    // No separator follows, so this is the plain word; the search goes on right behind it.
    return pos;
}

size_t find_name(const std::string& t, const char* name, bool any_case, size_t from,
                 bool header = false) {
    size_t n = strlen(name);
    for (size_t i = from; i + n <= t.size(); i++) {
        bool eq = any_case ? strncasecmp(t.data() + i, name, n) == 0 : t.compare(i, n, name) == 0;
        if (!eq) continue;
        // The character in front must not continue a word. With header set a '-' is allowed there,
        // so that "authorization" is also found in "Proxy-Authorization".
        if (i > 0 && word_char(t[i - 1]) && !(header && t[i - 1] == '-')) continue;
        if (i + n < t.size() && word_char(t[i + n])) continue;
        return i;
    }
    return std::string::npos;
}

}  // namespace

std::string mask_secrets(std::string_view text) {
    // Works on a copy and in two passes: first whole header values, then each name of the table
    // over the complete text. "Authorization: Bearer abc" becomes "Authorization: Bearer
    // ********".
    std::string t(text);
    // Authorization and Proxy-Authorization header values: keep the scheme.
    for (size_t at = 0;
         (at = find_name(t, "authorization", true, at, true)) != std::string::npos;) {
        size_t p = at + strlen("authorization");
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
        // The search resumes behind the mask just written, so each step moves forward and a masked
        // value is not looked at again.
        for (size_t at = 0; (at = find_name(t, s.name, s.any_case, at)) != std::string::npos;)
            at = mask_value(t, at + strlen(s.name), s.only_form);
    }
    return t;
}

int file_read(FILE* fp, void* data, size_t size) {
    if (!fp) {
        errno = EBADF;
        return -1;
    }
    if (size == 0) return 0;
    if (std::fread(data, 1, size, fp) != size) {
        // At end of file fread may come back short without setting errno; EIO makes sure that -1
        // comes with a non-zero errno.
        if (!errno) errno = EIO;
        return -1;
    }
    return 0;
}

int file_write(FILE* fp, const void* data, size_t size) {
    if (!fp) {
        errno = EBADF;
        return -1;
    }
    if (size == 0) return 0;
    if (std::fwrite(data, 1, size, fp) != size) {
        // As in file_read, a failure does not leave errno at 0.
        if (!errno) errno = EIO;
        return -1;
    }
    return 0;
}

int file_seek(FILE* fp, long long offset, int whence) {
    if (!fp) {
        errno = EBADF;
        return -1;
    }
    return fseeko(fp, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

FILE* file_create_temp(const char* dir) {
    if (!dir || !*dir) return std::tmpfile();
    std::string path = std::string(dir) + "/cvXXXXXX";
    // mkstemp replaces the six X in place, hence the writable data(); path then holds the real
    // name that unlink needs.
    int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    // The open descriptor keeps the file usable after its name is gone, and the system removes it
    // with the last close, even when the process dies.
    unlink(path.c_str());
    FILE* fp = fdopen(fd, "w+");
    // Without a FILE nothing else owns the descriptor, so it is closed here.
    if (!fp) close(fd);
    return fp;
}
