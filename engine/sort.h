// sort.h: the in-place heap sort of the classification, the world tick's lists and menus.
#pragma once
#include <cstddef>

// Ascending by compare (a value > 0 when a must come after b); not stable; no extra memory.
void sort_heap(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
