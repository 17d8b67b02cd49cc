// scene_fade.h: how opaque each rider is drawn. Demo ghosts fade out near the local rider
// and online riders no longer heard from vanish. A plain function of the race state, so
// the world drawing only draws what it is told.
#pragma once

enum { SCENE_FADE_RIDERS = 40 };

struct FadeRider {
    int present;            // the slot holds a bike
    int local;              // driven by the player here
    int remote;             // a network peer or a demo rider
    float frame_position[3];// the frame body, ft
    int peer_last_tick;     // online: the tick of its newest state
};

struct FadeRace {
    int online;
    int own_slot;           // online: our slot (40 for none)
    int sim_tick;
    float ghost_fade_distance; // ft; 0 or below draws ghosts opaque
    FadeRider riders[SCENE_FADE_RIDERS];
};

// fade[slot] in 0..1; 1 is drawn in the opaque pass, below 1 in the faded pass.
void scene_rider_fades(const FadeRace& race, float fade[SCENE_FADE_RIDERS]);
