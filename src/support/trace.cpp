// Trace lines and work-file helpers. The trace file and level are process
// state behind a mutex, since statements of different connections may run
// on different threads.
#include "support/trace.h"

#include <sql.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "support/strbuf.h"

namespace {

std::mutex trace_mutex;
FILE* trace_file = nullptr;
int trace_levels = 0;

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
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            continue;
        }
        bool star = *p == '*';
        if (star) ++p;
        switch (*p) {
            case 'h':
            case 'p': {
                void* ptr = va_arg(ap, void*);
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
        if (!*p) break;
        std::string spec(start, static_cast<size_t>(p - start + 1));
        char buf[512];
        const char conv = *p;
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
                std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, const char*));
                break;
            default:
                std::snprintf(buf, sizeof buf, "%s", spec.c_str());
        }
        out += buf;
    }
    return out;
}

}  // namespace

int trace_open(const char* path, int level_mask) {
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (trace_file) std::fclose(trace_file);
    trace_file = nullptr;
    trace_levels = 0;
    if (!path) return 0;
    trace_file = std::fopen(path, "a");
    if (!trace_file) return -1;
    trace_levels = level_mask;
    return 0;
}

void trace_close() {
    (void)trace_open(nullptr, 0);
}

int trace_enabled(int level) {
    std::lock_guard<std::mutex> lock(trace_mutex);
    return trace_file && (trace_levels & level) ? 1 : 0;
}

void log_message(const char* file, int line, int level, const char* format, ...) {
    if (!trace_enabled(level) || !format) return;
    va_list ap;
    va_start(ap, format);
    std::string text = format_line(format, ap);
    va_end(ap);
    const char* base = file ? std::strrchr(file, '/') : nullptr;
    base = base ? base + 1 : (file ? file : "");
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (!trace_file) return;
    std::fprintf(trace_file, "[%ld] %s:%d %s\n", static_cast<long>(getpid()), base, line,
                 text.c_str());
    std::fflush(trace_file);
}

void trace_mask_secrets(const char* text, char* out, size_t size) {
    static const char* const secret_keys[] = {
        "PWD", "PASSWORD", "CLIENT_SECRET", "REFRESH_TOKEN", "TOKEN", "PROXY_PASS", "ENTROPY"};
    if (!out || size == 0) return;
    std::string result;
    const char* p = text ? text : "";
    while (*p) {
        const char* eq = std::strchr(p, '=');
        if (!eq) {
            result += p;
            break;
        }
        std::string key(p, static_cast<size_t>(eq - p));
        size_t b = key.find_first_not_of(' '), e = key.find_last_not_of(' ');
        std::string bare = b == std::string::npos ? "" : key.substr(b, e - b + 1);
        bool secret = false;
        for (const char* k : secret_keys) secret = secret || string_compare(bare.c_str(), k) == 0;
        result.append(p, static_cast<size_t>(eq - p + 1));
        // The value: braced (with "}}" escapes) or up to ';'.
        const char* v = eq + 1;
        const char* end = v;
        if (*v == '{') {
            end = v + 1;
            while (*end && !(*end == '}' && end[1] != '}')) end += *end == '}' ? 2 : 1;
            if (*end) ++end;
        } else {
            while (*end && *end != ';') ++end;
        }
        if (secret)
            result += "*";
        else
            result.append(v, static_cast<size_t>(end - v));
        p = end;
        if (*p == ';') {
            result += ';';
            ++p;
        }
    }
    (void)copy_str_buffern(out, static_cast<SQLLEN>(size), nullptr, result.data(), result.size());
}

int file_read(FILE* fp, void* data, size_t size) {
    if (!fp) {
        errno = EBADF;
        return -1;
    }
    if (size == 0) return 0;
    if (std::fread(data, 1, size, fp) != size) {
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
    int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    unlink(path.c_str());
    FILE* fp = fdopen(fd, "w+");
    if (!fp) close(fd);
    return fp;
}
