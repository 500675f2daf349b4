#include "data/mrucache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Cache = MruCache<unsigned long, unsigned long, int>;
using Keys = std::vector<unsigned long>;

// Looks up and fills on a miss, as the cursors do.
bool put(Cache& cache, unsigned long key, bool promote = true) {
    auto slot = cache.Lookup(key, promote);
    if (!slot.hit)
        *slot.value = static_cast<int>(key * 10);
    return slot.hit;
}

} // namespace

TEST(MruCache, MostRecentFirstAndLeastRecentReplaced) {
    Cache cache(3);
    EXPECT_TRUE(cache.Keys().empty());
    EXPECT_FALSE(put(cache, 1));
    EXPECT_FALSE(put(cache, 2));
    EXPECT_FALSE(put(cache, 3));
    EXPECT_EQ(cache.Keys(), (Keys{3, 2, 1}));
    EXPECT_TRUE(put(cache, 1)); // promoted to the head
    EXPECT_EQ(cache.Keys(), (Keys{1, 3, 2}));
    EXPECT_FALSE(put(cache, 4)); // 2 was the least recently used
    EXPECT_EQ(cache.Keys(), (Keys{4, 1, 3}));
    auto slot = cache.Lookup(4, true);
    EXPECT_TRUE(slot.hit);
    EXPECT_EQ(*slot.value, 40);
    cache.Validate();
}

TEST(MruCache, LookupWithoutPromoteKeepsTheOrder) {
    Cache cache(3);
    put(cache, 1, false); // an empty list: the first goes to the head anyway
    put(cache, 2, false); // appended after the last
    EXPECT_EQ(cache.Keys(), (Keys{1, 2}));
    put(cache, 3);
    EXPECT_EQ(cache.Keys(), (Keys{3, 1, 2}));
    EXPECT_TRUE(put(cache, 2, false)); // a hit without promote stays where it is
    EXPECT_EQ(cache.Keys(), (Keys{3, 1, 2}));
    // Full: the last entry is replaced in place, the others keep their order.
    EXPECT_FALSE(put(cache, 9, false));
    EXPECT_EQ(cache.Keys(), (Keys{3, 1, 9}));
    EXPECT_EQ(*cache.Find(9), 90);
    cache.Validate();
}

TEST(MruCache, SizeOneReusesItsEntry) {
    Cache cache(1);
    for (unsigned long key : {5ul, 6ul, 7ul}) {
        EXPECT_FALSE(put(cache, key));
        EXPECT_EQ(cache.Keys(), (Keys{key}));
    }
    EXPECT_TRUE(put(cache, 7));
    EXPECT_FALSE(cache.Contains(5));
    cache.Validate();
}

TEST(MruCache, FindPromotesContainsDoesNot) {
    Cache cache(4);
    for (unsigned long k : {1ul, 2ul, 3ul})
        put(cache, k);
    EXPECT_TRUE(cache.Contains(1));
    EXPECT_EQ(cache.Keys(), (Keys{3, 2, 1}));
    ASSERT_NE(cache.Find(1), nullptr);
    EXPECT_EQ(cache.Keys(), (Keys{1, 3, 2}));
    EXPECT_EQ(cache.Find(8), nullptr); // nothing inserted
    EXPECT_EQ(cache.Keys().size(), 3u);
}

TEST(MruCache, DiscardGivesTheEntryBack) {
    Cache cache(2);
    put(cache, 1);
    auto slot = cache.Lookup(2, true);
    ASSERT_FALSE(slot.hit);
    cache.Discard(slot.value); // the read that should have filled it failed
    EXPECT_EQ(cache.Keys(), (Keys{1}));
    EXPECT_FALSE(cache.Contains(2));
    put(cache, 3);
    EXPECT_EQ(cache.Keys(), (Keys{3, 1})); // no eviction: the entry was free again
    cache.Validate();
}

TEST(MruCache, ResizeKeepsTheMostRecentInOrder) {
    Cache cache(3);
    for (unsigned long k : {1ul, 2ul, 3ul})
        put(cache, k);
    cache.Resize(5);
    EXPECT_EQ(cache.Size(), 5u);
    EXPECT_EQ(cache.Keys(), (Keys{3, 2, 1}));
    EXPECT_EQ(*cache.Find(2), 20); // values travel with their keys
    put(cache, 4);
    put(cache, 5);
    EXPECT_EQ(cache.Keys(), (Keys{5, 4, 2, 3, 1})); // no eviction up to the new size
    cache.Validate();
    cache.Resize(2); // shrinking drops the least recently used
    EXPECT_EQ(cache.Keys(), (Keys{5, 4}));
    cache.Validate();
    put(cache, 6);
    EXPECT_EQ(cache.Keys(), (Keys{6, 5}));
}

TEST(MruCache, ClearEmptiesEverything) {
    Cache cache(3);
    put(cache, 1);
    put(cache, 2);
    cache.Clear();
    EXPECT_TRUE(cache.Keys().empty());
    cache.Validate();
    EXPECT_FALSE(put(cache, 1));
}

TEST(MruCache, SeekKeysCompareAsTextWithCase) {
    MruCache<SEEKAPI, SEEKAPI&, unsigned long> seeks(2);
    SEEKAPI a("KV29\tA"), lower("kv29\ta");
    auto slot = seeks.Lookup(a, true);
    ASSERT_FALSE(slot.hit);
    *slot.value = 7;
    EXPECT_FALSE(seeks.Contains(lower));
    SEEKAPI again("KV29\tA");
    EXPECT_EQ(*seeks.Find(again), 7ul);

    // Keys are bounded to 79 characters.
    std::string longKey(100, 'x');
    SEEKAPI cut(longKey.c_str());
    EXPECT_EQ(std::strlen(cut.text), 79u);
}

TEST(MruCacheDeathTest, ValidateCatchesDamagedGuards) {
    Cache cache(3);
    put(cache, 1);
    cache.EntriesForTesting()[0].guardPost = 0;
    EXPECT_DEATH(cache.Validate(), "current->guardPost == GUARD_POST");

    Cache other(3);
    put(other, 1);
    other.EntriesForTesting()[0].guardPre = 0;
    EXPECT_DEATH(other.Resize(4), "nextExisting->guardPre == GUARD_PRE");

    Cache looped(3);
    put(looped, 1);
    put(looped, 2);
    // An entry on both lists.
    auto* entries = looped.EntriesForTesting();
    entries[2].m_next = &entries[0];
    EXPECT_DEATH(looped.Validate(), "!inuse\\[index\\]");
}
