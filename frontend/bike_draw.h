// bike_draw.h: one rider's bike and body drawn each frame: the bike parts on their bodies,
// the number plates and the posed rider. The world drawing calls it for every rider.
#pragma once

struct Bike;

enum {
    BIKE_DRAW_NORMAL = 0,
    BIKE_DRAW_FIRST_PERSON_HIDDEN = 1, // seen from inside, "Hide 1st Person Rider" Yes
    BIKE_DRAW_FIRST_PERSON = 2,        // seen from inside, the rider's own body shown
};

// Draws bike with rider_alpha as its alpha; eye is the viewer (feet). Main thread, inside a
// frame, with the eye's modelview loaded.
void bike_draw(Bike* bike, int mode, const float eye[3]);
