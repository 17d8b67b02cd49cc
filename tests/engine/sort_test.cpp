/*
 * Checks sort_heap against std::sort on random byte elements of several sizes, then on empty,
 * single, descending and sorted input. The random test sets element_size_now, fills a buffer,
 * sorts it and checks two things: the keys are in order and no element was torn or lost. The
 * comparator receives only two pointers, so it learns the element size from that shared variable,
 * which must be set before each sort.
 */
#include "engine/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Elements of every size carry a 16-bit key (few distinct values, so equal keys are
// common) in their first byte or two and a fill pattern in the rest.
size_t element_size_now;

// One-byte elements have keys 0 to 7. Larger ones read two bytes, low byte first: bytes 5 and 2
// give 5 | 512 = 517.
int key_of(const unsigned char* e)
{
    return element_size_now == 1 ? e[0] % 8 : e[0] | e[1] << 8;
}

int compare_keys(const void* a, const void* b)
{
    int ka = key_of(static_cast<const unsigned char*>(a));
    int kb = key_of(static_cast<const unsigned char*>(b));
    return (ka > kb) - (ka < kb);
}

} // namespace

TEST(SortHeap, AscendingLikeAReferenceSortForAllSizesAndCounts)
{
    // The fixed seed gives the same data on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    // These counts sit on and beside powers of two, where the depth of a binary heap changes.
    for (size_t n : { 100u, 127u, 128u, 129u, 255u, 256u, 257u, 500u, 511u, 512u, 999u, 1000u })
        counts.push_back(n);
    for (size_t size : { 1u, 3u, 8u, 40u }) {
        element_size_now = size;
        for (size_t count : counts) {
            std::vector<unsigned char> data(count * size);
            for (size_t i = 0; i < count; ++i) {
                unsigned char* e = &data[i * size];
                for (size_t b = 0; b < size; ++b)
                    e[b] = uint8_t(gen());
                if (size > 1)
                    e[1] %= 4; // keys 0..1023: duplicates at large counts
            }
            // Reference: the multiset of whole elements, sorted by the same key.
            std::vector<std::vector<unsigned char>> ref;
            for (size_t i = 0; i < count; ++i)
                ref.emplace_back(data.begin() + i * size, data.begin() + (i + 1) * size);
            // A copy is kept because ref is about to be reordered, and this one is compared byte
            // for byte later.
            std::vector<std::vector<unsigned char>> before = ref;

            sort_heap(data.data(), count, size, compare_keys);

            std::sort(ref.begin(), ref.end(), [](const auto& a, const auto& b) {
                return compare_keys(a.data(), b.data()) < 0;
            });
            // Only keys are compared here: std::sort is not stable, so elements with equal keys
            // may stand in a different order in ref.
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(key_of(&data[i * size]), key_of(ref[i].data())) << "size " << size << " count " << count << " at " << i;
            // Every element kept whole: the same multiset of byte strings.
            std::vector<std::vector<unsigned char>> after;
            for (size_t i = 0; i < count; ++i)
                after.emplace_back(data.begin() + i * size, data.begin() + (i + 1) * size);
            // Sorting both lists by their full bytes removes the order of equal keys from the
            // comparison.
            std::sort(after.begin(), after.end());
            std::sort(before.begin(), before.end());
            ASSERT_EQ(after, before) << "size " << size << " count " << count;
        }
    }
}

TEST(SortHeap, NoneOrOneElementIsLeftAlone)
{
    element_size_now = 8;
    unsigned char one[8] = { 9, 1, 2, 3, 4, 5, 6, 7 };
    unsigned char copy[8];
    memcpy(copy, one, sizeof one);
    sort_heap(one, 0, 8, compare_keys);
    EXPECT_EQ(memcmp(one, copy, 8), 0);
    sort_heap(one, 1, 8, compare_keys);
    EXPECT_EQ(memcmp(one, copy, 8), 0);
    // With a count of zero the pointer may be null, so it must not be read.
    sort_heap(nullptr, 0, 8, compare_keys);
}

TEST(SortHeap, DescendingAndAlreadySortedInput)
{
    for (bool descending : { true, false }) {
        // Descending input runs from 513 to 1 and ascending input from 0 to 512, so neither holds
        // duplicates.
        std::vector<int> v(513);
        for (int i = 0; i < 513; ++i)
            v[i] = descending ? 513 - i : i;
        sort_heap(v.data(), v.size(), sizeof(int), [](const void* a, const void* b) {
            int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
            return (x > y) - (x < y);
        });
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    }
}
