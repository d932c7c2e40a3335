// The per-connection query cache: reply bodies of GET requests kept under the
// request text (method, path and query string) and, for requests sent with
// If-Modified-Since, the modified-after text, so that a query repeated on the
// same connection does not call Xero again.
//
// The cache lives in the session's cache field; it is made on first use and
// freed by term_cache when the session closes. Entries older than the
// session's query_timeout seconds (0: no limit) are never served and are
// dropped at the next insertion; in_cache_query_update, called before every
// change sent to Xero, makes every entry stale when flush_on_update is set.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

#include "net/http.h"

struct bke_info;
struct QueryCache;

struct QueryCacheDeleter {
    void operator()(QueryCache* cache) const;
};
// The session's cache (null until first used).
using QueryCachePtr = std::unique_ptr<QueryCache, QueryCacheDeleter>;

// A cached reply body, shared by the cache and every reader of the entry
// (nothing is copied on a hit, and eviction never pulls it from under one).
using CachedBody = std::shared_ptr<const BodyParts>;

// The cached reply body for key and modified-after text (empty: none), or
// false. A hit raises the entry's open count.
bool in_cache_query(bke_info* session, const std::string& key, const std::string& mafter,
                    CachedBody* body);
// Whether in_cache_query would answer now, without counting a hit.
bool cached_query(bke_info* session, const std::string& key, const std::string& mafter);
// Stores a reply body; drops expired entries first, and then the oldest
// entries beyond the byte limit (8 MiB of reply bodies; the newest entry is
// kept whatever its size).
void add_to_cache_query(bke_info* session, const std::string& key, const std::string& mafter,
                        CachedBody body);
// Before a change: with flush_on_update set, nothing cached so far is served
// again.
void in_cache_query_update(bke_info* session);
// Frees the cache of a closing session.
void term_cache(bke_info* session);
// Replaces the clock entry ages are measured with (tests); null restores
// time(nullptr).
void query_cache_set_clock(time_t (*now)());
// Replaces the byte limit (tests); 0 restores the default.
void query_cache_set_byte_limit(size_t bytes);

// Number of entries that can still be served (tests).
int cache_entry_count(bke_info* session);
