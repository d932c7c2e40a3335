// Query cache of a backend session (query_cache.h). Newest entries first;
// look-ups take the newest live entry with an equal key and modified-after
// text.
#include "xero/query_cache.h"

#include <ctime>
#include <list>
#include <memory>

#include "xero/session.h"

namespace {

struct CacheEntry {
    std::string sql;     // request text: the key
    CachedBody xml;      // reply body, never null
    std::string mafter;  // modified-after text, empty for none
    time_t timestamp = 0;
    int open_count = 1;
    bool release_on_close = false;  // stale: never served again
};

}  // namespace

struct QueryCache {
    std::list<CacheEntry> query_cache_list;  // newest first
};

void QueryCacheDeleter::operator()(QueryCache* cache) const {
    std::unique_ptr<QueryCache> owned(cache);
}

namespace {

time_t (*g_now)() = nullptr;

// The reply bytes a session keeps at most; the oldest entries go first. A
// forward-only scan of any length then holds a bounded number of pages.
constexpr size_t DEFAULT_CACHE_BYTES = size_t{8} << 20;
size_t g_byte_limit = DEFAULT_CACHE_BYTES;

time_t now_seconds() {
    return g_now ? g_now() : time(nullptr);
}

QueryCache* cache_of(bke_info* s, bool create) {
    if (!s) return nullptr;
    if (!s->cache && create) s->cache.reset(std::make_unique<QueryCache>().release());
    return s->cache.get();
}

bool expired(const bke_info* s, const CacheEntry& e, time_t now) {
    return s->query_timeout > 0 && now - e.timestamp >= s->query_timeout;
}

}  // namespace

bool in_cache_query(bke_info* s, const std::string& key, const std::string& mafter,
                    CachedBody* body) {
    QueryCache* set = cache_of(s, false);
    if (!set) return false;
    time_t now = now_seconds();
    for (auto& e : set->query_cache_list) {
        if (e.release_on_close || expired(s, e, now)) continue;
        if (e.sql != key || e.mafter != mafter) continue;
        ++e.open_count;
        if (body) *body = e.xml;
        return true;
    }
    return false;
}

bool cached_query(bke_info* s, const std::string& key, const std::string& mafter) {
    QueryCache* set = cache_of(s, false);
    if (!set) return false;
    const time_t now = now_seconds();
    for (auto& e : set->query_cache_list) {
        if (e.release_on_close || expired(s, e, now)) continue;
        if (e.sql == key && e.mafter == mafter) return true;
    }
    return false;
}

void add_to_cache_query(bke_info* s, const std::string& key, const std::string& mafter,
                        CachedBody body) {
    QueryCache* set = cache_of(s, true);
    if (!set || !body) return;
    time_t now = now_seconds();
    // Readers share a body with the cache, so an entry can go at once:
    // expired and stale entries first.
    set->query_cache_list.remove_if(
        [&](const CacheEntry& e) { return e.release_on_close || expired(s, e, now); });
    CacheEntry e;
    e.sql = key;
    e.xml = std::move(body);
    e.mafter = mafter;
    e.timestamp = now;
    set->query_cache_list.push_front(std::move(e));
    // Within the byte limit, newest first; the newest entry always stays.
    size_t kept = 0;
    auto it = set->query_cache_list.begin();
    kept += it->xml->size;
    for (++it; it != set->query_cache_list.end(); ++it) {
        kept += it->xml->size;
        if (kept > g_byte_limit) break;
    }
    set->query_cache_list.erase(it, set->query_cache_list.end());
}

void query_cache_set_byte_limit(size_t bytes) {
    g_byte_limit = bytes ? bytes : DEFAULT_CACHE_BYTES;
}

void in_cache_query_update(bke_info* s) {
    QueryCache* set = cache_of(s, false);
    if (!set || !s->flush_on_update) return;
    set->query_cache_list.clear();
}

void term_cache(bke_info* s) {
    if (s) s->cache.reset();
}

void query_cache_set_clock(time_t (*now)()) {
    g_now = now;
}

int cache_entry_count(bke_info* s) {
    QueryCache* set = cache_of(s, false);
    if (!set) return 0;
    time_t now = now_seconds();
    int n = 0;
    for (const auto& e : set->query_cache_list)
        if (!e.release_on_close && !expired(s, e, now)) ++n;
    return n;
}
