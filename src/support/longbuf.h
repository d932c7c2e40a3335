// Long-data buffers: the data of one LONGVARCHAR or LONGVARBINARY value, kept
// in an unlinked temporary file so a value of any size costs no memory.
//
// allocate_long_buffer -> append_to_long_buffer* -> rewind_long_buffer ->
// extract_from_long_buffer* (pieces, as SQLGetData hands them out) ->
// release_long_buffer (also done by release_value and by the pool's owner
// closing the value). The data access layer reads and writes the public
// fields below directly when it captures a column (offset, length, eod,
// isnull, di, table_number, column_number, buffer as its transfer block).
#pragma once

#include <sql.h>

#include <cstdio>

#include "support/mem.h"

constexpr int LONG_BUFFER_CHAR = -1;    // mode: character data
constexpr int LONG_BUFFER_BINARY = -4;  // mode: binary data
constexpr int INTERNAL_BUFFER_SIZE = 1024;

struct LongBuffer {
    int table_number;
    int column_number;
    long offset;  // read position in the file
    int length;   // bytes held
    int eod;      // the whole value is held
    char buffer[INTERNAL_BUFFER_SIZE + 1];
    int isnull;
    FILE* fp;
    void* di;  // iterator the value is read from
    int mode;  // LONG_BUFFER_CHAR, otherwise binary
    MemHandle memhandle;
    void* rh;
    char* name;  // work directory (null: the system's temporary directory)
    char* ext;
    void* stmt;
};
using LONGVARHANDLE = LongBuffer*;

// A new empty buffer in pool; its file is created in work_dir (or the
// system's temporary directory) on the first append. Null out of memory.
LongBuffer* allocate_long_buffer(MemHandle pool, int mode, const char* work_dir);
void release_long_buffer(LongBuffer* lb);
// Appends bytes at the end; 0, or -1 when the file cannot be written.
[[nodiscard]] int append_to_long_buffer(LongBuffer* lb, const void* data, int length);
// Empties the buffer (length 0, not NULL, not at end of data).
[[nodiscard]] int truncate_long_buffer(LongBuffer* lb);
// Moves the read position back to the start.
int rewind_long_buffer(LongBuffer* lb);
// Bytes held.
int get_buffer_length(const LongBuffer* lb);

// Copies the next piece from the read position into dest. In character mode
// at most max - 1 bytes and a terminating NUL (never a split UTF-8 sequence
// unless max leaves room for nothing else), in binary mode at most max bytes.
// *actual = the bytes that remained before the call. Returns 0 when the rest
// fitted, 1 when more remains, 100 (SQL_NO_DATA) when the read position was
// already at the end of a non-empty value, -1 on a file error.
[[nodiscard]] int extract_from_long_buffer(LongBuffer* lb, void* dest, int max, int* actual);
// The same for character data read as UTF-16: at most max_units - 1 units and
// a terminating 0; *actual_bytes = the UTF-16 bytes that remained.
[[nodiscard]] int extract_wide_from_long_buffer(LongBuffer* lb, SQLWCHAR* dest, int max_units,
                                                int* actual_bytes);
// Capturing a column value (the data access layer's restart_long_buffer):
// begin records the iterator and empties the buffer (not NULL, not at end of
// data, file emptied and rewound); the data then comes by
// append_to_long_buffer; finish marks the whole value held (eod), NULL with
// length 0 when isnull, and rewinds the read position.
[[nodiscard]] int long_buffer_begin_capture(LongBuffer* lb, void* di);
void long_buffer_finish_capture(LongBuffer* lb, int isnull);
// The whole content, NUL-terminated, in pool (read position unchanged).
char* long_buffer_contents(LongBuffer* lb, MemHandle pool, int* length);
// Copies all of src's data into dst (appended); 0 or -1.
[[nodiscard]] int copy_long_buffer(LongBuffer* dst, LongBuffer* src);
