// lines_chain.h: the chains through the learned lines: which recorded piece of a segment can
// be joined smoothly to which piece of the next, what a piece costs a robot at each chain
// level, and the cheapest run of joined pieces over consecutive segments. Fills line_chain
// from the tables of racing_line.h; the robots read it when they choose their next piece.
#pragma once
#include <cstdint>

#include "sim/racing_line.h"

enum {
    LINES_CHAIN_NONE = LINE_SLOTS_PER_SEGMENT, // back pointer of an unreachable slot
    LINES_CHAIN_UNREACHABLE = 100000000,       // ticks: a cost table entry nothing reaches
    LINES_CHAIN_UNTESTED = 1000000,            // ticks: the cost of a piece not yet trusted
    LINES_CHAIN_EXPLORE_LEVEL = 3,             // the exploring cost of the "tester" robots
    LINES_CHAIN_MIN_TESTS = 5,                 // tests before a piece enters a chain
};

// One step of back pointers: for each start slot and each slot of a row, the slot of the
// row before on the cheapest way there (LINES_CHAIN_NONE when none).
using LinesChainLayer = uint8_t[LINE_SLOTS_PER_SEGMENT][LINE_SLOTS_PER_SEGMENT];
// The cost table: [start slot][slot of the row after the run], ticks.
using LinesChainCosts = int[LINE_SLOTS_PER_SEGMENT][LINE_SLOTS_PER_SEGMENT];

// ---- queries ------------------------------------------------------------------------------
// The centre of the circle through three samples in the x/z plane, at a's height; three
// samples in a straight line give a point 10^6 ft to the side.
void lines_turn_centre(const LineSample& a, const LineSample& b, const LineSample& c, float out[3]);
// Whether the piece in slot `from` can be followed by the piece in slot `to` of the next
// segment: `to` starts within 2.5 ft of the turn `from` ends on, keeps that radius within
// 2 ft over its first step, and is at most 15 ft/s slower. Needs 3 and 2 samples.
bool lines_slots_join(const LineSlot& from, const LineSlot& to);
// What following the piece costs a robot at chain level 0..3, ticks.
int lines_slot_cost(const LineSlot& slot, int level);

// ---- the chain programme ---------------------------------------------------------------------
// The cheapest chains over count consecutive segment numbers from first (rows as the race
// maps them, so a run past a lap's end wraps): costs[k][j] is the cheapest chain that starts
// with slot k of the first segment and reaches slot j of the segment after the run. back
// holds count - 1 layers; layer l names the slots of segment first + l + 1. Needs the tables.
void lines_chain_solve(LinesChainLayer* back, LinesChainCosts costs, int first, int count, int level);
// Fills one level's first_lap_segments + lap_segments entries of line_chain (chain) with the
// ids of the cheapest closed later lap and the first lap that leads into it; pieces with
// fewer than 5 tests leave 0.
void lines_analyse_level(int* chain, int level);
// Levels 0, 1 and 2 in turn; nothing without tables.
void lines_analyse_all();
