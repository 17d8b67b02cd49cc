// roost.h: the dirt thrown by the wheels: a fixed pool of particles, each with its sprite
// among the track's first billboards, thrown where a tyre grips or spins on a tile whose
// material throws roost, flown under drag and gravity, and landed where it falls below the
// ground. With a non-zero roost_erode the ground a particle carries is dug out where it is
// thrown and put down where it lands. Draws come from the one MT19937 generator, in a fixed
// order, so a race replays. Main thread only.
#pragma once
#include <cstdint>

struct Bike;
struct RoostType;
struct WheelContact;

enum {
    ROOST_PARTICLES = 2000,
};

struct RoostParticle {
    float position[3]; // ft
    float velocity[3]; // ft/s
    int billboard;     // its sprite in billboards
    uint8_t dig;       // ground carried: dig / 1020 x roost_erode ft
    const RoostType* roost_type; // of the tile that threw it: drag, growth and fade
    RoostParticle* next;
};

extern RoostParticle roost_particles[ROOST_PARTICLES];
extern RoostParticle* roost_live; // flying, newest first
extern RoostParticle* roost_free;

// ---- set-up ---------------------------------------------------------------------------------
// Every particle free and its sprite hidden (race set-up).
void roost_reset();

// ---- per-step ---------------------------------------------------------------------------------
// The roost of both wheels; one random number decides the budget of each wheel even when
// nothing is thrown. has_contact: the tyre code filled the wheels' contacts this step
// (otherwise, for remote riders, the tyre is tested against the ground here).
void roost_emit_bike(Bike* bike, int has_contact);
// The roost of one wheel: at most n particles of each roost type of the tile under its
// contact; arc_limit caps the spin-thrown arc (rad).
void roost_emit_wheel(WheelContact* wc, int has_contact, int n, float arc_limit);
// 1 when a free particle was thrown, 0 when the pool is empty.
int roost_spawn(const float position[3], const float velocity[3], float amount, const RoostType* r);
// Moves every flying particle one step and lands those that fell below the ground.
void roost_update();

// ---- queries ------------------------------------------------------------------------------------
int roost_live_count();
