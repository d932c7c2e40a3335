// Request and packet logging of the transport (log.cpp).
//
// The settings are a record of their own (LogSettings), held by each HTTP
// context; messages name the context they belong to. Every message and
// packet is masked with the support library's mask_secrets before it is
// written.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

struct s_context;

// Log mask bits and message modes.
constexpr int LOG_ENTRY = 0x0001;
constexpr int LOG_EXIT = 0x0002;
constexpr int LOG_DETAIL = 0x0004;
constexpr int LOG_ERROR = 0x0008;
constexpr int LOG_PKT = 0x0010;
constexpr int LOG_PROCESS = 0x0020;
constexpr int LOG_MEMTILLERR = 0x0040;
constexpr int LOG_ADDITIONAL = 0x1000;

// What and where one context logs: the mask of LOG_* bits and the log file
// (empty: standard error).
struct LogSettings {
    int flags = 0;
    std::string file;
};

int xero_vsprintf(char* buffer, size_t size, const char* format, va_list list);
int xero_sprintf(char* buffer, size_t size, const char* format, ...);
void log_msg(const s_context* ctx, const char* unit, int line, int mode, const char* format, ...);
void log_pkt(const s_context* ctx, const char* unit, int line, int mode, const char* packet,
             size_t len, const char* format, ...);
void write_log_buf(const s_context* ctx, const char* line);
void dump_log();
bool xero_log_enabled(const s_context* ctx, int mode);
// Lines currently held in the memory ring (tests).
size_t xero_log_ring_size();

#define XLOG(h, mode, ...)                                              \
    do {                                                                \
        if (xero_log_enabled((h), (mode)))                              \
            log_msg((h), __FILE_NAME__, __LINE__, (mode), __VA_ARGS__); \
    } while (0)
