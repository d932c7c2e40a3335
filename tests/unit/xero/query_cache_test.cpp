// The query cache keeps reply bodies up to its byte limit, newest first.
#include "xero/query_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "xero/session.h"

namespace {

bool cached(bke_info* s, const char* key, std::string* body = nullptr) {
    CachedBody b;
    const bool hit = in_cache_query(s, key, "", &b);
    if (body) *body = b ? b->joined() : std::string();
    return hit;
}

void add(bke_info* s, const char* key, const std::string& text) {
    auto body = std::make_shared<BodyParts>();
    body->append(text.data(), text.size());
    add_to_cache_query(s, key, "", std::move(body));
}

TEST(QueryCacheLimit, OldestEntriesGoBeyondTheByteLimit) {
    bke_info s;
    query_cache_set_byte_limit(10);
    add(&s, "a", "aaaaa");
    add(&s, "b", "bbbbb");
    // 10 bytes: both fit.
    EXPECT_TRUE(cached(&s, "a"));
    EXPECT_TRUE(cached(&s, "b"));
    add(&s, "c", "ccc");
    // 13 bytes: the oldest goes, 8 stay.
    EXPECT_FALSE(cached(&s, "a"));
    EXPECT_TRUE(cached(&s, "b"));
    std::string body;
    EXPECT_TRUE(cached(&s, "c", &body));
    EXPECT_EQ(body, "ccc");
    EXPECT_EQ(cache_entry_count(&s), 2);
    // A body larger than the limit is still kept, alone.
    add(&s, "d", std::string(25, 'd'));
    EXPECT_EQ(cache_entry_count(&s), 1);
    EXPECT_TRUE(cached(&s, "d", &body));
    EXPECT_EQ(body.size(), 25u);
    query_cache_set_byte_limit(0);
    term_cache(&s);
}

}  // namespace
