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
// (trace_mask_secrets masks PWD= and similar values in connection strings).
//
// file_read/file_write/file_seek are stdio with one result convention: 0,
// or -1 with errno set (a short read counts as an error).
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int LOG_LEVEL_ENTRY = 4;
constexpr int LOG_LEVEL_ERROR = 8;

// Starts tracing to path (appended) for the levels in level_mask; a null
// path stops tracing. 0, or -1 when the file cannot be opened.
int trace_open(const char* path, int level_mask);
void trace_close();
int trace_enabled(int level);
void log_message(const char* file, int line, int level, const char* format, ...);
// Copies a connection string into out with the values of PWD, password,
// client_secret, refresh_token, token, proxy_pass replaced by "*".
void trace_mask_secrets(const char* text, char* out, size_t size);

[[nodiscard]] int file_read(FILE* fp, void* data, size_t size);
[[nodiscard]] int file_write(FILE* fp, const void* data, size_t size);
[[nodiscard]] int file_seek(FILE* fp, long long offset, int whence);
// A work file opened "w+" in dir (null: the system's temporary directory) and
// unlinked at once, so it vanishes when closed; null on failure.
FILE* file_create_temp(const char* dir);
