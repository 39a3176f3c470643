/*
 * Tests the string-keyed hash tables: fixed hash values, bucket growth, colliding keys, case
 * sensitivity, listing keys by prefix, and the ownership rules of THashObject and TObjectArray.
 * Counted objects raise a shared counter as they are destroyed. Each ownership test compares that
 * counter with the number of objects the table should have freed. BucketCount lets the tests watch
 * growth alongside SetValues, Values, DeleteKey, KeyExists/Exist, Keys and Count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "update/xlshash.h"

namespace {

// Counts its own destruction, so a test sees exactly which objects a table freed.
class Counted : public TObject {
public:
    // The counter is borrowed, so it must outlive every Counted that points at it.
    explicit Counted(int* freed) : FFreed(freed) {}
    ~Counted() override { ++*FFreed; }

private:
    int* FFreed;
};

// Keys returns keys in table order, so tests sort before comparing with a fixed list.
std::vector<std::string> Sorted(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

struct HashCase {
    const char* key;
    std::uint32_t hash;
};

class HashOfTest : public testing::TestWithParam<HashCase> {};

// h := h * 33 + unit over the UTF-16 units, wrapping at 32 bits; then h + (h >> 5).
TEST_P(HashOfTest, RunsOverUtf16Units) {
    // Worked: "a" gives h = 97, then 97 + (97 >> 5) = 100; "ab" gives 97 * 33 + 98 = 3299, then
    // 3299 + 103 = 3402; "\xC3\xA9" decodes to the single unit 233, so 233 + 7 = 240.
    EXPECT_EQ(THash::HashOf(GetParam().key), GetParam().hash) << GetParam().key;
}

// The empty key stays at the starting h of 0; the stray byte counts as 255, so 255 + 7 = 262.
INSTANTIATE_TEST_SUITE_P(Keys, HashOfTest,
                         testing::Values(HashCase{"", 0}, HashCase{"a", 100}, HashCase{"ab", 3402},
                                         HashCase{"Key", 87789}, HashCase{"key", 123726},
                                         HashCase{"\xC3\xA9", 240},              // é, one unit
                                         HashCase{"\xF0\x9F\x98\x80", 1942475},  // two units
                                         HashCase{"\xFF", 262},  // a stray byte: its own value
                                         HashCase{"zzzzzzzzzzzzzzzz", 1935516429}));

// A table starts with 8 buckets and keeps them through 8 keys; the 9th write doubles them.
TEST(HashTable, DoublesItsBucketsBeforeTheNinthKey) {
    THashInteger table;
    EXPECT_EQ(table.BucketCount(), 8);
    for (int i = 0; i < 8; ++i) table.SetValues("k" + std::to_string(i), i);
    EXPECT_EQ(table.BucketCount(), 8);
    table.SetValues("k8", 8);
    EXPECT_EQ(table.BucketCount(), 16);
    EXPECT_EQ(table.Count(), 9);
}

// Growth is decided before the key is looked up: with 8 keys in 8 buckets, even overwriting k3
// doubles to 16 while Count stays 8.
TEST(HashTable, ARewriteOfAKnownKeyCanGrowTheTable) {
    THashInteger table;
    for (int i = 0; i < 8; ++i) table.SetValues("k" + std::to_string(i), i);
    table.SetValues("k3", 33);
    EXPECT_EQ(table.BucketCount(), 16);
    EXPECT_EQ(table.Count(), 8);
    EXPECT_EQ(table.Values("k3"), 33);
}

TEST(HashTable, KeepsEveryKeyThroughGrowthAndDeletion) {
    THashInteger table;
    constexpr int kKeys = 5000;
    for (int i = 0; i < kKeys; ++i) table.SetValues("name" + std::to_string(i), i);
    EXPECT_EQ(table.Count(), kKeys);
    // Doubling from 8 reaches 4096 buckets at the 4096th key; the 4097th write doubles again to
    // 8192, which holds the remaining keys.
    EXPECT_EQ(table.BucketCount(), 8192);
    for (int i = 0; i < kKeys; i += 2) table.DeleteKey("name" + std::to_string(i));
    EXPECT_EQ(table.Count(), kKeys / 2);
    EXPECT_EQ(table.BucketCount(), 8192);  // deletion never shrinks
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = "name" + std::to_string(i);
        // ASSERT stops at the first broken key instead of reporting thousands of failures.
        ASSERT_EQ(table.KeyExists(key), i % 2 == 1) << key;
        if (i % 2 == 1) {
            ASSERT_EQ(table.Values(key), i) << key;
        }
    }
    EXPECT_EQ(table.Keys().size(), static_cast<std::size_t>(kKeys / 2));
}

TEST(HashTable, KeysWithTheSameHashStayApart) {
    // Both keys give 69 * 33 + 122 = 70 * 33 + 89 = 2399 before the final step, so only their text
    // tells them apart; the ASSERT guards that premise.
    ASSERT_EQ(THash::HashOf("Ez"), THash::HashOf("FY"));
    THashInteger table;
    table.SetValues("Ez", 1);
    table.SetValues("FY", 2);
    EXPECT_EQ(table.Values("Ez"), 1);
    EXPECT_EQ(table.Values("FY"), 2);
    table.DeleteKey("FY");
    EXPECT_FALSE(table.Exist("FY"));
    EXPECT_EQ(table.Values("Ez"), 1);
}

TEST(HashTable, KeysAreCaseSensitive) {
    THashInteger table;
    table.SetValues("Key", 1);
    EXPECT_FALSE(table.KeyExists("key"));
    EXPECT_FALSE(table.KeyExists("KEY"));
    table.SetValues("key", 2);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Values("Key"), 1);
}

TEST(HashTable, ReadingOrDeletingAnAbsentKeyChangesNothing) {
    THashInteger integers;
    integers.SetValues("present", 5);
    // An absent key reads as the value type's zero: 0 for integers, nullptr for objects.
    EXPECT_EQ(integers.Values("absent"), 0);
    integers.DeleteKey("absent");
    EXPECT_EQ(integers.Count(), 1);
    EXPECT_FALSE(integers.Exist("absent"));
    EXPECT_EQ(integers.Values("present"), 5);

    THashObject objects;
    EXPECT_EQ(objects.Values("absent"), nullptr);
    EXPECT_EQ(objects.Count(), 0);
}

TEST(HashTable, KeysFilterByTheirExactStart) {
    THashInteger table;
    for (const char* key : {"ab", "abc", "Abc", "b", "a"}) table.SetValues(key, 1);
    EXPECT_EQ(Sorted(table.Keys("ab")), (std::vector<std::string>{"ab", "abc"}));
    // The empty prefix matches every key; std::sort uses byte order, so "Abc" comes first.
    EXPECT_EQ(Sorted(table.Keys("")), (std::vector<std::string>{"Abc", "a", "ab", "abc", "b"}));
    EXPECT_TRUE(table.Keys("abcd").empty());
}

// A null value still makes an entry, so presence is tracked apart from the value.
TEST(HashObject, AStoredNullKeepsTheKey) {
    THashObject table;
    table.SetValues("k", nullptr);
    EXPECT_TRUE(table.Exist("k"));
    EXPECT_EQ(table.Count(), 1);
}

// Freed counts: replacing "a" with a new object frees the first (1), deleting "b" frees its object
// (2), and destroying the table frees the objects under "a" and "c" (4).
TEST(HashObject, AnOwningTableFreesOnReplaceDeleteAndDestroy) {
    int freed = 0;
    {
        THashObject table;
        auto* first = new Counted(&freed);
        table.SetValues("a", first);
        table.SetValues("a", first);  // the object it holds already: nothing is freed
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(table.Values("a"), first);
        table.SetValues("a", new Counted(&freed));
        EXPECT_EQ(freed, 1);
        table.SetValues("b", new Counted(&freed));
        table.DeleteKey("b");
        EXPECT_EQ(freed, 2);
        table.SetValues("c", new Counted(&freed));
    }
    EXPECT_EQ(freed, 4);
}

TEST(HashObject, ANonOwningTableFreesNothing) {
    int freed = 0;
    Counted a(&freed), b(&freed), c(&freed);
    {
        THashObject table(false);
        table.SetValues("x", &a);
        table.SetValues("x", &b);
        table.SetValues("y", &c);
        table.DeleteKey("y");
        EXPECT_EQ(table.Values("x"), &b);
    }
    EXPECT_EQ(freed, 0);
}

// "owned" keeps its ownership even when rewritten after SetFreeOnDestroy(false): the rewrite frees
// the first object (1), and destruction frees the second (2). "borrowed" was made after the switch
// and is left to its own scope.
TEST(HashObject, AnEntryKeepsTheOwnershipItWasMadeWith) {
    int freed = 0;
    Counted borrowed(&freed);
    {
        THashObject table;
        table.SetValues("owned", new Counted(&freed));
        table.SetFreeOnDestroy(false);
        table.SetValues("borrowed", &borrowed);
        table.SetValues("owned", new Counted(&freed));  // the old entry still owns
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 2);
}

TEST(ObjectArray, NumbersAreKeptAsDecimalText) {
    int freed = 0;
    TObjectArray array;
    // 4294967295 shows that keys span the full unsigned 32-bit range as decimal text.
    for (std::uint32_t key : {0u, 1u, 10u, 4294967295u}) array.SetValues(key, new Counted(&freed));
    EXPECT_EQ(array.Count(), 4);
    // Because keys are decimal text, prefix "1" matches 1 and 10 but neither 0 nor 4294967295.
    EXPECT_EQ(Sorted(array.Keys("1")), (std::vector<std::string>{"1", "10"}));
    EXPECT_TRUE(array.THash::KeyExists("4294967295"));
    EXPECT_TRUE(array.KeyExists(10));
    EXPECT_FALSE(array.KeyExists(2));
    EXPECT_EQ(array.Values(2), nullptr);
    // Deleting the absent key 2 frees nothing, so only key 1's object is counted.
    array.Delete(1);
    array.Delete(2);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(array.Count(), 3);
    EXPECT_NE(array.Values(10), nullptr);
}

TEST(ObjectArray, ANonOwningArrayLeavesItsObjects) {
    int freed = 0;
    Counted kept(&freed);
    {
        TObjectArray array(false);
        array.SetValues(7, &kept);
        EXPECT_FALSE(array.FreeOnDestroy());
        EXPECT_EQ(array.Values(7), &kept);
    }
    EXPECT_EQ(freed, 0);
}

}  // namespace
