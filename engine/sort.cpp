/*
 * Sorts an array in place by first arranging it as a heap with the largest element at the root,
 * then repeatedly moving that root behind the shrinking heap. sift_down restores the heap order in
 * both phases.
 */
#include "engine/sort.h"

namespace {
void swap_bytes(unsigned char* a, unsigned char* b, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

void sift_down(unsigned char* base, size_t at, size_t count, size_t size,
               int (*compare)(const void*, const void*))
{
    for (;;) {
        size_t left = 2 * at + 1;
        if (left >= count)
            return;
        // Picks the larger child, since the one moved up must not be smaller than its sibling.
        size_t child = left;
        size_t right = left + 1;
        if (right < count && compare(base + right * size, base + left * size) > 0)
            child = right;
        if (compare(base + child * size, base + at * size) <= 0)
            return;
        swap_bytes(base + child * size, base + at * size, size);
        at = child;
    }
}
} // namespace

void sort_heap(void* base, size_t count, size_t size, int (*compare)(const void*, const void*))
{
    unsigned char* b = static_cast<unsigned char*>(base);
    // Elements from count / 2 on have no children; with 5 elements only 1 and then 0 are sifted.
    for (size_t a = count / 2; a-- > 0;)
        sift_down(b, a, count, size, compare);
    while (count > 1) {
        --count;
        swap_bytes(b, b + count * size, size);
        sift_down(b, 0, count, size, compare);
    }
}
