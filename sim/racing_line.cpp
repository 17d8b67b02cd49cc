/*
 * Allocates and releases the two line tables, which share line_segment_rows as their row count.
 * Racing_line_tables_alloc can be called again at any time because it releases the old tables
 * first.
 */
#include "sim/racing_line.h"

#include <cstdlib>
#include <cstring>

#include "engine/mem.h"

LineSlot* line_slots = nullptr;
int* line_chain = nullptr;
int line_id_counter = 0;
int line_segment_rows = 0;

void racing_line_tables_alloc(int segments)
{
    racing_line_tables_free();
    if (segments <= 0)
        return;
    line_slots = static_cast<LineSlot*>(
        mem_alloc_or_die(sizeof(LineSlot) * (size_t)segments * LINE_SLOTS_PER_SEGMENT));
    line_chain = static_cast<int*>(mem_alloc_or_die(sizeof(int) * (size_t)segments * LINE_CHAIN_LEVELS));
    memset(line_chain, 0, sizeof(int) * (size_t)segments * LINE_CHAIN_LEVELS);
    for (int i = 0; i < segments * LINE_SLOTS_PER_SEGMENT; ++i) {
        LineSlot* slot = &line_slots[i];
        // Zeroing leaves samples null, so the free loop can pass over slots that were never
        // filled.
        memset(slot, 0, sizeof *slot);
        slot->time_a = slot->time_b = 1000000;
        slot->minimum_a = slot->minimum_b = 1000000;
    }
    line_id_counter = 0;
    line_segment_rows = segments;
}

void racing_line_tables_free()
{
    if (line_slots)
        for (int i = 0; i < line_segment_rows * LINE_SLOTS_PER_SEGMENT; ++i)
            free(line_slots[i].samples);
    // The row count bounds the loop above, so it may only be cleared after the samples are freed.
    line_segment_rows = 0;
    free(line_slots);
    free(line_chain);
    line_slots = nullptr;
    line_chain = nullptr;
}
