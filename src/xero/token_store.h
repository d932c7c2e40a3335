// The refresh-token store of the backend's auth part: the XML token file
// (one entry per data source, or one shared entry), its advisory lock, and
// the data source's keys in odbc.ini (token_store.cpp).
#pragma once

#include <string>

#include "net/http.h"

// Token file. update_refresh_from_reg_file: true and the stored token, or
// false when there is none; log_ctx (may be null) logs the outcome.
// update_refresh_file: 1 written, 2 the file could not be written (*error,
// when given, says why as an errno value), 0 no document could be made.
bool update_refresh_from_reg_file(const s_context* log_ctx, const char* dsn, const char* path,
                                  std::string& token, int shared);
int update_refresh_file(const char* dsn, const char* path, const char* token, int shared,
                        int* error = nullptr);

// "yes", "true" and "1" in any case mean shared.
int xero_shared_flag(const char* text);

// Advisory lock on "<path>.lock" beside the store (the token file or the
// odbc.ini that defines the data source; a symbolic link is followed to the
// file it names) while alive; blocks until it is had. The lock file is
// created 0600 and opened without following a link; one that is a link, not
// a plain file or owned by another user is not used (locked() is false).
class TokenFileLock {
  public:
    explicit TokenFileLock(const std::string& path);
    ~TokenFileLock();
    TokenFileLock(const TokenFileLock&) = delete;
    TokenFileLock& operator=(const TokenFileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Data-source keys in odbc.ini. xero_profile_set returns 0 on success.
std::string xero_profile_get(const char* dsn, const char* key);
int xero_profile_set(const char* dsn, const char* key, const char* value);
