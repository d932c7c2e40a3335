// Tracing and work files.
//
// log_message writes one line "[pid] file:line message" to the trace file
// when level is enabled (trace_open sets both; nothing is written before).
// Besides the usual printf directives it formats the ODBC ones:
//   %h  handle (void*)              %*h  the handle behind a void**
//   %p  pointer                     %*p  the pointer behind a void**
//   %i  int                         %u   unsigned int
//   %e  return code (SQLRETURN as int), by name: "SQL_SUCCESS" ...
//   %S  text and its length (const char*, int; SQL_NTS allowed)
//   %*S text and a pointer to its length (const char*, const SQLSMALLINT*)
// Secrets are the caller's business: never pass a password to a trace line
// unmasked (mask_secrets below).
//
// file_read/file_write/file_seek are stdio with one result convention: 0,
// or -1 with errno set (a short read counts as an error).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

constexpr int LOG_LEVEL_ENTRY = 4;
constexpr int LOG_LEVEL_ERROR = 8;

// Starts tracing to path (appended) for the levels in level_mask; a null
// path stops tracing. 0, or -1 when the file cannot be opened.
int trace_open(const char* path, int level_mask);
void trace_close();
// Appends text to the log file at path, created readable by its owner only;
// the one writer of the trace and of the transport's request log. 0 or -1.
int append_log_text(const char* path, std::string_view text);
int trace_enabled(int level);
void log_message(const char* file, int line, int level, const char* format, ...);
// The text with every secret value replaced by "********", for traces and
// request logs alike: Authorization and Proxy-Authorization header values
// (the scheme stays), and the values of refresh_token, access_token,
// id_token, client_secret, password, proxy_pass, oauth_signature (any case)
// as name=value, JSON "name": value or XML <name>value; and the
// name=value forms of code, and in any case PWD, TOKEN and ENTROPY. A
// connection-string value is masked to its ';' or through its closing brace.
std::string mask_secrets(std::string_view text);

[[nodiscard]] int file_read(FILE* fp, void* data, size_t size);
[[nodiscard]] int file_write(FILE* fp, const void* data, size_t size);
[[nodiscard]] int file_seek(FILE* fp, long long offset, int whence);
// A work file opened "w+" in dir (null: the system's temporary directory) and
// unlinked at once, so it vanishes when closed; null on failure.
FILE* file_create_temp(const char* dir);
