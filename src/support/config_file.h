// Settings files the driver reads and rewrites itself: the odbc.ini that
// defines a data source, one key of one of its sections, and the whole-file
// replacement that the refresh-token stores use.
//
// The installer library (settings.h) caches what it reads for a while within
// a process and rewrites an odbc.ini in place, dropping its comments. A value
// that other processes change under a lock (the rotated refresh token) is
// therefore read here from the file itself, and written by replacing the file
// through a temporary file beside it and a rename: a reader in another
// process sees the old file or the new one, never a half-written one, and
// every other line stays as it was.
//
// Names of sections and keys compare without regard to case, as the
// installer library's do; lines starting with '#' or ';' are comments.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// The odbc.ini that defines the data source: the user's (ODBCINI, else
// ~/.odbc.ini) when it has the section, else the system one (ODBCSYSINI or
// /etc); empty when neither has it. A symbolic link is followed to the file
// it names, so that every name of one file leads to the same path.
std::string file_defining_dsn(const char* dsn);

// [section] key of the ini file at path, or nothing when the file, the
// section or the key is absent.
std::optional<std::string> ini_file_value(const std::string& path, const char* section,
                                          const char* key);

// Sets [section] key=value in the ini file at path: the first line of the
// key is replaced, or the line is added at the end of the section (which must
// exist). The file keeps its permissions. 0, or an errno value.
[[nodiscard]] int set_ini_file_value(const std::string& path, const char* section, const char* key,
                                     const char* value);

// Replaces the file at path with data through a temporary file beside it and
// a rename, the new file having the given permissions. A file or folder
// without any write permission is left alone (EACCES), for root as well: a
// user who made the store read-only meant it. 0, or an errno value.
[[nodiscard]] int replace_file(const std::string& path, const std::string& data, mode_t mode);

// The path a symbolic link leads to (the path itself when it is none).
std::string resolve_file_link(const std::string& path);
