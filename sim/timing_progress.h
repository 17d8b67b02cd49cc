// timing_progress.h: the one place a bike passes timing gates. Once a step after the world
// step and the bike update it finds the gate crossed, stamps the gate's tick and moves the
// gate counter on; around the crossings it records the laps of riders who are not robots
// as line pieces, counts the robots' passes along stored pieces as successes or failures,
// marks a bike that stops or falls as down and decides when the bike's race is over.
#pragma once

struct Bike;

enum {
    TIMING_SAMPLE_TICKS = 32, // four line samples a second
};

// ---- per-step update --------------------------------------------------------------------
// Offline for every bike, online for the local rider only. Each gate taken rebuilds the
// classification through the world tick's hooks.
void timing_progress_step(Bike* bike);

// ---- queries ------------------------------------------------------------------------------
// The segment-ending gate index before e (walking back through the lap lists), or -1.
int timing_previous_segment_gate(int e);
