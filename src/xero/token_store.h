// The refresh-token store of the backend's auth part: the XML token file
// (one entry per data source, or one shared entry), its advisory lock, and
// the data source's keys in odbc.ini (token_store.cpp).
#pragma once

#include <string>

#include "net/http.h"

// Token file. update_refresh_from_reg_file: true and the stored token, or
// false when there is none; log_ctx (may be null) logs the outcome. update_refresh_file: 1 written,
// 2 the file could not be written, 0 no document could be made.
bool update_refresh_from_reg_file(const s_context* log_ctx, const char* dsn, const char* path,
                                  std::string& token, int shared);
int update_refresh_file(const char* dsn, const char* path, const char* token, int shared);

// "yes", "true" and "1" in any case mean shared.
int xero_shared_flag(const char* text);

// Advisory lock on "<path>.lock" while alive (blocks until it is had).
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
