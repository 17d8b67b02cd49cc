/*
 * Builds the sample bikes, wheels, rider and start gate as meshes from code, paints their PNG
 * textures, and writes everything to models.saf apart from three loose .hv files. Small wrappers
 * such as blob, tube and pipe add shapes to parts in bike coordinates, and rigid then shifts the
 * parts so that the moving body's rest position becomes the origin. band(k) ties geometry to
 * colour: a shape built with band k takes strip k of the eight that banded_texture paints.
 * sample_models_write drives it all, collecting the lists of named models before it paints and
 * writes. hv_set_detail is shared state that affects whatever is built after it, so
 * sample_models_detail_variants puts it back to 1 after each level.
 */
#include "tools/common/sample_models.h"

#include "sim/bike_info.h"
#include "tools/common/image_write.h"
#include "tools/common/saf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The spelling of a name matters: sample_models_bike takes the style from the second letter and
// treats a name containing "125" as a two-stroke. The textures come from a separate table in
// sample_models_write, so a bike added here needs a row there as well.
const char* const sample_model_bikes[9] = { "ra250f", "rb250f", "rc250f", "rd250f", "ra125",
                                            "rb125", "rc125", "rd125", "re125" };

namespace {
HvVec rest(const float p[3]) { return { p[0], p[1], p[2] }; }

// Rest positions of the bodies in bike coordinates, from the first bike table row (all
// rows share them).
const BikeInfo& ROW = *bike_infos[0];
// These are initialised in the order they are declared. FORK_AXIS further down is computed from
// STEERING_HEAD and LOWER_FORK, so it has to stay below both.
const HvVec FRAME = rest(ROW.frame);
const HvVec STEERING_HEAD = rest(ROW.steering_head);
const HvVec LOWER_FORK = rest(ROW.lower_fork);
const HvVec SWINGARM = rest(ROW.swingarm);
const HvVec PIVOT = rest(ROW.swingarm_pivot);
const HvVec FRONT_AXLE = rest(ROW.front_axle);
const HvVec REAR_AXLE = rest(ROW.rear_axle);
const float FORK_HALF_SPACING = ROW.fork_leg_spacing / 2;

HvVec v3(float x, float y, float z) { return { x, y, z }; }
HvVec add(HvVec a, HvVec b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
HvVec sub(HvVec a, HvVec b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
HvVec mul(HvVec a, float s) { return { a.x * s, a.y * s, a.z * s }; }
// The vector must have some length, since a zero vector would divide by zero. The callers pass the
// difference of two separate bodies or a cross product of directions that are not parallel.
HvVec unit(HvVec a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return mul(a, 1 / l);
}
HvVec cross(HvVec a, HvVec b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

// The fork's sliding direction, up the steering axis.
const HvVec FORK_AXIS = unit(sub(STEERING_HEAD, LOWER_FORK));

// Strip k of the texture, counted from the top, where v is close to 1. Band 0 covers v 0.88 to
// 0.995 and band 7 covers 0.005 to 0.12. The inset of 0.005 is a little over one pixel of the
// 256-pixel image, which keeps filtering from pulling in the neighbouring strip's colour.
HvUvRect band(int k)
{
    return { 0.02f, 1.0f - float(k + 1) / 8 + 0.005f, 0.98f, 1.0f - float(k) / 8 - 0.005f };
}
const HvUvRect WHOLE = { 0, 0, 1, 1 };

const HvVec X = { 1, 0, 0 }, Y = { 0, 1, 0 }, Z = { 0, 0, 1 };

// An axis-aligned rounded block.
void blob(HvPart& p, HvVec c, float rx, float ry, float rz, float square, int k, int sides = 16, int rings = 10)
{
    hv_blob(p, c, mul(X, rx), mul(Y, ry), mul(Z, rz), square, sides, rings, band(k));
}

// A rounded block turned about x by angle (positive lifts its -z end).
void tilted_blob(HvPart& p, HvVec c, float rx, float ry, float rz, float angle, float square, int k)
{
    // The y and z half-axes are turned together, so the block keeps its shape. With rz 0.95 and
    // angle 0.2, as on the front mudguard, the -z end rises by 0.95 * sin 0.2, about 0.19.
    HvVec ay = v3(0, ry * std::cos(angle), ry * std::sin(angle));
    HvVec az = v3(0, -rz * std::sin(angle), rz * std::cos(angle));
    hv_blob(p, c, mul(X, rx), ay, az, square, 16, 10, band(k));
}

void tube(HvPart& p, HvVec a, HvVec b, float r, int k, int sides = 10) { hv_tube(p, a, b, r, r, sides, band(k)); }

// A chain of tubes through the points, with a ball at each bend.
void pipe(HvPart& p, const std::vector<HvVec>& points, float r, int k)
{
    for (size_t i = 0; i + 1 < points.size(); i++)
        hv_tube(p, points[i], points[i + 1], r, r, 12, band(k), nullptr, 1, true);
    // The first and last points get a ball too, which rounds the ends and covers the joint where
    // another tube carries on from there.
    for (size_t i = 0; i < points.size(); i++)
        hv_blob(p, points[i], mul(X, r), mul(Y, r), mul(Z, r), 1, 12, 6, band(k));
}

void beam(HvPart& p, HvVec a, HvVec b, HvVec up, float w, float h, int k)
{
    hv_beam(p, a, b, up, w, h, w, h, band(k));
}

// Models are drawn about their body's own origin, so subtracting the body's rest position here
// lets the builders work in plain bike coordinates. The body passed must be the one the model
// moves with: a different one shifts the whole model by the distance between the two. The parts
// are taken by value, so the caller's copies stay as they were.
HvModel rigid(std::vector<HvPart> parts, HvVec body)
{
    HvModel m;
    for (HvPart& part : parts)
        hv_translate(part, mul(body, -1));
    m.parts = std::move(parts);
    return m;
}

// ---- the bike ------------------------------------------------------------------------
HvModel frame_model(bool two_stroke, int style)
{
    HvPart plastic = hv_part(24, 1, 0.35f, 0.35f, 0.35f);
    HvPart seat = hv_part(6, 1, 0.1f, 0.1f, 0.1f);
    HvPart metal = hv_part(40, 1, 0.6f, 0.6f, 0.6f);
    HvPart engine = hv_part(12, 1, 0.25f, 0.25f, 0.25f);
    // Chrome is the environment-mapped part, which is why it must be the last one in the list
    // returned at the end.
    HvPart chrome = hv_part(-1, 0.55f, 0.8f, 0.8f, 0.85f);

    // Tank, radiator shrouds (their shape differs a little between the makes), fender.
    blob(plastic, v3(0, 3.12f, 2.95f), 0.40f, 0.26f, 0.70f, 0.5f, 0, 20, 12);
    // The style runs from 0 for an "a" bike to 4 for an "e" bike, and repeats after three. An "rc"
    // bike has style 2 and a reach of 0.60, while an "rd" bike has style 3 and is back at 0.50.
    float shroud_reach = 0.50f + 0.05f * float(style % 3);
    for (float s : { -1.0f, 1.0f }) {
        tilted_blob(plastic, v3(s * 0.43f, 2.78f, 2.72f), 0.06f, 0.36f, shroud_reach, -0.25f, 0.3f, 1);
        hv_box(engine, v3(s * 0.33f, 2.5f, 2.78f), mul(X, 0.05f), mul(Y, 0.32f), mul(Z, 0.33f), band(7));
        // Side covers over the air box, under the seat.
        tilted_blob(plastic, v3(s * 0.34f, 2.78f, 4.75f), 0.05f, 0.32f, 0.55f, 0.1f, 0.3f, 0);
    }
    tilted_blob(plastic, v3(0, 3.12f, 6.2f), 0.33f, 0.045f, 1.05f, -0.16f, 0.4f, 0);
    tilted_blob(seat, v3(0, 3.33f, 4.55f), 0.3f, 0.1f, 1.18f, -0.03f, 0.35f, 4);

    // Frame: steering tube, twin spars to the swingarm pivot, a down tube splitting into
    // cradle rails under the engine, the rear subframe, pegs and the shock.
    tube(metal, sub(STEERING_HEAD, mul(FORK_AXIS, 0.3f)), add(STEERING_HEAD, mul(FORK_AXIS, 0.3f)), 0.1f, 2);
    for (float s : { -1.0f, 1.0f }) {
        // The corners shared by several beams are named once per side, so that the beams still
        // meet when a corner is moved. Point b sits just in front of the swingarm pivot, and d and
        // e are the ends of the cradle rail.
        HvVec a = v3(s * 0.28f, 2.70f, 3.7f), b = v3(s * 0.32f, 1.35f, 4.15f);
        HvVec d = v3(s * 0.22f, 1.0f, 3.05f), e = v3(s * 0.22f, 1.0f, 4.0f);
        HvVec f = v3(s * 0.24f, 3.1f, 5.8f), g = v3(s * 0.30f, 1.9f, 4.2f);
        beam(metal, v3(s * 0.05f, 2.86f, 2.3f), a, Y, 0.05f, 0.12f, 2);
        beam(metal, a, b, Z, 0.06f, 0.1f, 2);
        beam(metal, v3(0, 1.45f, 2.75f), d, Z, 0.04f, 0.04f, 2);
        beam(metal, d, e, Y, 0.04f, 0.04f, 2);
        beam(metal, e, b, Z, 0.04f, 0.04f, 2);
        beam(metal, a, f, Y, 0.03f, 0.04f, 2);
        beam(metal, g, f, Y, 0.03f, 0.03f, 2);
        hv_box(metal, v3(s * 0.6f, 1.423f, 4.184f), mul(X, 0.16f), mul(Y, 0.03f), mul(Z, 0.07f), band(5));
        beam(metal, v3(s * 0.32f, 1.42f, 4.18f), v3(s * 0.45f, 1.42f, 4.18f), Y, 0.04f, 0.04f, 2);
    }
    tube(metal, v3(0, 2.65f, 2.35f), v3(0, 1.45f, 2.75f), 0.08f, 2);
    tube(metal, v3(-0.45f, PIVOT.y, PIVOT.z), v3(0.45f, PIVOT.y, PIVOT.z), 0.05f, 5);
    hv_tube(metal, v3(0, 2.85f, 4.0f), v3(0, 1.75f, 4.5f), 0.11f, 0.1f, 12, band(1), nullptr, 4);

    // Engine: crankcase with its covers, cylinder and head; a two-stroke shows its fins.
    blob(engine, v3(0, 1.42f, 3.55f), 0.3f, 0.36f, 0.55f, 0.35f, 3);
    blob(engine, v3(0.3f, 1.45f, 3.65f), 0.07f, 0.28f, 0.3f, 0.5f, 3);
    blob(engine, v3(-0.3f, 1.45f, 3.4f), 0.06f, 0.22f, 0.22f, 0.5f, 3);
    hv_beam(engine, v3(0, 1.75f, 3.15f), v3(0, 2.35f, 2.95f), Z, 0.22f, 0.2f, 0.2f, 0.18f, band(3));
    if (two_stroke) {
        // The fins are spaced along the cylinder beam built just above, whose start point and
        // direction are repeated here, so both must change together. t takes 0.2, 0.4, 0.6 and
        // 0.8, which puts the first fin at y 1.87, z 3.11 and leaves both ends of the cylinder
        // bare.
        for (int i = 0; i < 4; i++) {
            float t = 0.2f + 0.2f * float(i);
            HvVec c = add(v3(0, 1.75f, 3.15f), mul(v3(0, 0.6f, -0.2f), t));
            hv_box(engine, c, mul(X, 0.27f), mul(Y, 0.015f), mul(Z, 0.25f), band(3));
        }
    } else {
        blob(engine, v3(0, 2.42f, 2.93f), 0.26f, 0.12f, 0.24f, 0.4f, 3);
    }
    tube(engine, v3(0, 2.3f, 3.3f), v3(0, 2.36f, 3.7f), 0.09f, 7);

    // Exhaust: a four-stroke's header to the silencer; a two-stroke's expansion chamber.
    if (two_stroke) {
        // Each section begins exactly where the previous one ends. The chamber swells from radius
        // 0.08 to 0.17 and narrows to 0.06, and the silencer then starts at 0.13 around that
        // narrow end.
        pipe(chrome, { v3(0, 2.0f, 2.85f), v3(0.08f, 1.65f, 2.5f), v3(0.22f, 1.55f, 2.8f) }, 0.08f, 5);
        hv_tube(chrome, v3(0.22f, 1.55f, 2.8f), v3(0.3f, 1.8f, 3.6f), 0.08f, 0.17f, 14, band(5), nullptr, 3, true);
        hv_tube(chrome, v3(0.3f, 1.8f, 3.6f), v3(0.34f, 2.35f, 4.4f), 0.17f, 0.06f, 14, band(5), nullptr, 3, true);
        hv_tube(metal, v3(0.34f, 2.35f, 4.4f), v3(0.4f, 2.95f, 6.0f), 0.13f, 0.12f, 14, band(5), nullptr, 3);
    } else {
        pipe(chrome, { v3(0, 2.25f, 2.78f), v3(0.12f, 1.9f, 2.6f), v3(0.3f, 1.7f, 3.0f), v3(0.36f, 1.95f, 3.9f),
                       v3(0.37f, 2.45f, 4.6f) }, 0.07f, 5);
        hv_tube(metal, v3(0.37f, 2.45f, 4.6f), v3(0.4f, 2.95f, 6.0f), 0.16f, 0.15f, 14, band(5), nullptr, 3);
    }
    // Environment-mapped parts come last: the lit pass stops at the first of them.
    return rigid({ plastic, seat, metal, engine, chrome }, FRAME);
}

HvModel fork_upper_model()
{
    HvPart plastic = hv_part(24, 1, 0.35f, 0.35f, 0.35f);
    HvPart metal = hv_part(30, 1, 0.5f, 0.5f, 0.5f);
    HvPart rubber = hv_part(4, 1, 0.05f, 0.05f, 0.05f);
    const HvVec f = FORK_AXIS;
    // Crossing with X gives a direction square to the fork in the bike's side plane, so the clamps
    // tilt with the steering axis instead of lying level.
    const HvVec across = unit(cross(X, f)); // fore and aft of the clamps
    for (float along : { 0.22f, -0.5f })
        hv_box(metal, add(STEERING_HEAD, mul(f, along)), mul(X, 0.56f), mul(f, 0.06f), mul(across, 0.16f), band(2));
    for (float s : { -1.0f, 1.0f }) {
        HvVec leg = v3(s * FORK_HALF_SPACING, 0, 0);
        hv_tube(metal, add(add(STEERING_HEAD, leg), mul(f, 0.3f)), add(add(STEERING_HEAD, leg), mul(f, -1.05f)),
                0.12f, 0.12f, 14, band(5));
    }
    // The bar rises from the top clamp to the grips (1.145 ft up, 0.753 ft back).
    HvVec sh = STEERING_HEAD;
    std::vector<HvVec> bar = { add(sh, v3(-1.25f, 1.16f, 0.77f)), add(sh, v3(-0.7f, 1.12f, 0.7f)),
                               add(sh, v3(-0.3f, 0.98f, 0.56f)), add(sh, v3(0.3f, 0.98f, 0.56f)),
                               add(sh, v3(0.7f, 1.12f, 0.7f)), add(sh, v3(1.25f, 1.16f, 0.77f)) };
    pipe(metal, bar, 0.05f, 5);
    // The crossbar joins the two outer bends at x -0.7 and 0.7. It relies on the order of the six
    // points, left to right and symmetric, so adding a point to the bar means choosing these
    // indices again.
    tube(metal, bar[1], bar[4], 0.035f, 5);
    for (float s : { -1.0f, 1.0f }) {
        tube(metal, add(sh, add(v3(s * 0.18f, 0, 0), mul(f, 0.3f))), add(sh, v3(s * 0.3f, 0.98f, 0.56f)), 0.06f, 2);
        // The grip runs out to x 1.3, past the end of the bar at 1.25, so it closes over the bar's
        // tip.
        tube(rubber, add(sh, v3(s * 0.85f, 1.14f, 0.74f)), add(sh, v3(s * 1.3f, 1.165f, 0.775f)), 0.07f, 6);
        beam(rubber, add(sh, v3(s * 0.75f, 1.13f, 0.72f)), add(sh, v3(s * 1.2f, 1.1f, 0.52f)), Y, 0.015f, 0.02f, 7);
    }
    tilted_blob(plastic, v3(0, 2.4f, 1.2f), 0.28f, 0.05f, 0.95f, 0.2f, 0.4f, 0);
    // The bars, clamps and upper legs are stored about the steering head, the same origin that
    // front_plate_model uses, so the plate and the bars stay together when they turn.
    return rigid({ plastic, metal, rubber }, STEERING_HEAD);
}

HvModel fork_lower_model()
{
    HvPart plastic = hv_part(20, 1, 0.3f, 0.3f, 0.3f);
    HvPart lugs = hv_part(20, 1, 0.3f, 0.3f, 0.3f);
    HvPart chrome = hv_part(-1, 0.7f, 0.9f, 0.9f, 0.9f);
    const HvVec f = FORK_AXIS;
    // The operands are in the opposite order to those in fork_upper_model, which flips the result
    // from backward to forward. The leg guards below are offset along it and would end up behind
    // the legs if the order were swapped.
    const HvVec forward = unit(cross(f, X)); // toward -z, square to the fork
    for (float s : { -1.0f, 1.0f }) {
        HvVec leg = add(LOWER_FORK, v3(s * FORK_HALF_SPACING, 0, 0));
        hv_tube(chrome, add(leg, mul(f, 0.55f)), add(leg, mul(f, -0.1f)), 0.085f, 0.085f, 14, band(5));
        // The lugs run from the sliding leg to the axle position in the bike table, so they follow
        // the table if the axle moves and need no offset of their own.
        HvVec axle = v3(s * FORK_HALF_SPACING, FRONT_AXLE.y, FRONT_AXLE.z);
        hv_beam(lugs, add(leg, mul(f, -0.05f)), axle, X, 0.1f, 0.12f, 0.07f, 0.08f, band(3));
        hv_blob(plastic, add(add(leg, mul(f, -0.12f)), mul(forward, 0.09f)), mul(X, 0.08f), mul(f, 0.32f),
                mul(forward, 0.06f), 0.5f, 12, 8, band(0));
    }
    tube(lugs, v3(-0.5f, FRONT_AXLE.y, FRONT_AXLE.z), v3(0.5f, FRONT_AXLE.y, FRONT_AXLE.z), 0.045f, 3);
    hv_box(lugs, add(FRONT_AXLE, v3(-0.3f, 0.28f, 0.26f)), mul(X, 0.05f), mul(Y, 0.12f), mul(Z, 0.08f), band(7));
    // The chrome legs come last for the same reason as the chrome in frame_model.
    return rigid({ plastic, lugs, chrome }, LOWER_FORK);
}

HvModel swingarm_model()
{
    HvPart metal = hv_part(35, 1, 0.5f, 0.5f, 0.5f);
    HvPart dark = hv_part(8, 1, 0.1f, 0.1f, 0.1f);
    for (float s : { -1.0f, 1.0f }) {
        // The arm starts at the pivot and ends at the rear axle, both read from the bike table. It
        // widens slightly from x 0.38 to 0.42 on the way back, to leave room for the wheel.
        hv_beam(metal, v3(s * 0.38f, PIVOT.y, PIVOT.z), v3(s * 0.42f, REAR_AXLE.y, REAR_AXLE.z), Y, 0.06f, 0.14f,
                0.05f, 0.09f, band(5));
        hv_box(metal, v3(s * 0.42f, REAR_AXLE.y, REAR_AXLE.z), mul(X, 0.045f), mul(Y, 0.08f), mul(Z, 0.13f), band(5));
    }
    tube(metal, v3(-0.42f, PIVOT.y, PIVOT.z), v3(0.42f, PIVOT.y, PIVOT.z), 0.09f, 5);
    beam(metal, v3(-0.39f, 1.56f, 4.6f), v3(0.39f, 1.56f, 4.6f), Y, 0.08f, 0.06f, 5);
    tube(metal, v3(-0.5f, REAR_AXLE.y, REAR_AXLE.z), v3(0.5f, REAR_AXLE.y, REAR_AXLE.z), 0.045f, 5);
    // Chain runs on the right, from the countershaft to the rear sprocket.
    beam(dark, v3(0.25f, 1.62f, 3.95f), v3(0.25f, 1.39f, 6.0f), Y, 0.02f, 0.03f, 7);
    beam(dark, v3(0.25f, 1.38f, 3.95f), v3(0.25f, 0.69f, 6.0f), Y, 0.02f, 0.03f, 7);
    beam(dark, v3(0.33f, 1.7f, 4.25f), v3(0.34f, 1.6f, 5.0f), Y, 0.02f, 0.03f, 6);
    return rigid({ metal, dark }, SWINGARM);
}

HvModel side_plates_model()
{
    HvPart plate = hv_part(20, 1, 0.3f, 0.3f, 0.3f);
    // Each plate reads from its own side: u runs from the bike's front to its back.
    hv_plate(plate, v3(-0.41f, 2.55f, 4.65f), v3(0, 0, 0.95f), v3(0, 0.62f, 0), 0.03f, WHOLE);
    // The right plate starts at its rear edge, 5.6 = 4.65 + 0.95, and runs forward. It covers the
    // same length as the left one, but its u direction is reversed, so that a number on it is not
    // mirrored when seen from the right.
    hv_plate(plate, v3(0.41f, 2.55f, 5.6f), v3(0, 0, -0.95f), v3(0, 0.62f, 0), 0.03f, WHOLE);
    return rigid({ plate }, FRAME);
}

HvModel front_plate_model()
{
    HvPart plate = hv_part(20, 1, 0.3f, 0.3f, 0.3f);
    // Seen from the front, +x is on the left, so the plate starts at x 0.4 and runs toward -x to
    // read correctly. Its height follows the fork axis, which makes it lean back with the fork.
    hv_plate(plate, v3(0.4f, 3.0f, 2.0f), v3(-0.8f, 0, 0), mul(FORK_AXIS, 0.75f), 0.03f, WHOLE);
    return rigid({ plate }, STEERING_HEAD);
}

// ---- wheels --------------------------------------------------------------------------
HvModel wheel_model(bool front, bool detailed)
{
    // Outer radius = the tyre torus' ring plus tube radius of the bike table.
    const float outer = front ? 1.1666667f : 1.0833333f;
    const float rim = front ? 0.875f : 0.79f;
    const float width = front ? 0.16f : 0.2f;
    HvPart tyre = hv_part(6, 1, 0.1f, 0.1f, 0.1f);
    HvPart metal = hv_part(50, 1, 0.7f, 0.7f, 0.7f);
    const HvVec c = { 0, 0, 0 };
    // Half the tyre's depth: (1.1667 - 0.875) / 2 is about 0.146 in front. In the detailed wheel
    // both the ring and its section shrink by 0.012, which leaves the inner edge on the rim and
    // lowers the outer surface by 0.024. The knobs fill that gap up to the full outer radius, so
    // both forms of the wheel stand equally high.
    float section = (outer - rim) / 2;
    hv_ring(tyre, c, rim + section - (detailed ? 0.012f : 0), section - (detailed ? 0.012f : 0), width, 0.6f,
            detailed ? 40 : 16, detailed ? 12 : 6, band(0));
    hv_ring(metal, c, rim - 0.03f, 0.035f, 0.1f, 0.3f, detailed ? 40 : 16, detailed ? 6 : 4, band(2));
    hv_tube(metal, v3(-0.2f, 0, 0), v3(0.2f, 0, 0), 0.14f, 0.14f, detailed ? 16 : 8, band(4));
    // Brake disc on the left; the rear wheel carries its sprocket on the right.
    hv_tube(metal, v3(-0.21f, 0, 0), v3(-0.19f, 0, 0), front ? 0.42f : 0.36f, front ? 0.42f : 0.36f,
            detailed ? 24 : 12, band(5));
    if (!front)
        hv_tube(metal, v3(0.24f, 0, 0), v3(0.26f, 0, 0), 0.35f, 0.35f, detailed ? 24 : 12, band(5));
    if (detailed) {
        const float two_pi = 6.28318530718f;
        for (int i = 0; i < 32; i++) {
            // Even spokes start on the left of the hub and odd ones on the right. The side also
            // sets the direction of the 0.35 radian lean, so the two sets cross as on a laced
            // wheel, and both close in from x 0.15 at the hub to 0.03 at the rim.
            float side = (i & 1) ? 1.0f : -1.0f;
            float a0 = two_pi * float(i) / 32, a1 = a0 + side * 0.35f;
            HvVec hub = v3(side * 0.15f, 0.17f * std::cos(a0), 0.17f * std::sin(a0));
            HvVec at_rim = v3(side * 0.03f, (rim - 0.05f) * std::cos(a1), (rim - 0.05f) * std::sin(a1));
            hv_beam(metal, hub, at_rim, X, 0.008f, 0.008f, 0.008f, 0.008f, band(3));
        }
        // Knobs in two staggered rows on the tread.
        for (int i = 0; i < 48; i++) {
            // One knob every 7.5 degrees, alternating left and right, so each row has 24 knobs and
            // they fall between those of the other row.
            float a = two_pi * float(i) / 48;
            float x = (i & 1) ? 0.07f : -0.07f;
            HvVec radial = v3(0, std::cos(a), std::sin(a)), tangent = v3(0, -std::sin(a), std::cos(a));
            hv_box(tyre, add(v3(x, 0, 0), mul(radial, outer - 0.03f)), mul(X, 0.045f), mul(radial, 0.03f),
                   mul(tangent, 0.045f), band(1));
        }
    }
    // A wheel is already built around its own centre, so it needs no shift through rigid.
    HvModel m;
    m.parts = { tyre, metal };
    return m;
}

// ---- rider ---------------------------------------------------------------------------
// Bones: 0, 1 left and right forearm; 2, 3 upper arms; 4, 5 shins; 6, 7 thighs; 8 pelvis.
// The rest pose stands upright with the arms out along x, as the skeleton's rest points.
const float SHOULDER_X = 0.556f, UPPER_ARM = 0.9f; // shoulders at y 0.875
// The joints in sample_model_rider_body must agree with these lengths, because rider_weights
// blends around them: the elbow is at x 0.556 + 0.9 = 1.456 and the knee at y -0.88 - 1.328 =
// -2.208.
const float HIP_X = 0.269f, HIP_Y = -0.88f, THIGH = 1.328f;

float clamp01(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// Shares a rest-pose point between the pelvis bone and one arm or leg chain, judging by position
// alone. In every branch the weights add up to 1. Bone 8 is written directly, so HV_MESH_MAX_BONES
// must be at least 9, and the whole array is cleared first because a branch sets at most three
// entries.
void rider_weights(const HvVec& p, float* w)
{
    for (int i = 0; i < HV_MESH_MAX_BONES; i++)
        w[i] = 0;
    const bool left = p.x < 0;
    const float ax = std::fabs(p.x);
    if (p.y > 0.45f && ax > 0.45f) {
        float s = ax - SHOULDER_X; // 0 at the shoulder, 0.9 at the elbow
        int upper = left ? 2 : 3, fore = left ? 0 : 1;
        // The shoulder blends from 0.1 before the joint to 0.1 beyond it, and the elbow in the
        // same way. A point at x -1.456, y 0.87 has s = 0.9, so t_shoulder is 1 and t_elbow 0.5:
        // the left upper arm and left forearm each get half. Close to x 0.45, where this branch
        // begins, t_shoulder is 0, which matches the pelvis weight used further in.
        float t_shoulder = clamp01((s + 0.1f) / 0.2f);
        float t_elbow = clamp01((s - (UPPER_ARM - 0.1f)) / 0.2f);
        w[8] = 1 - t_shoulder;
        w[upper] = t_shoulder * (1 - t_elbow);
        w[fore] = t_shoulder * t_elbow;
        return;
    }
    if (p.y < HIP_Y + 0.15f) {
        float d = HIP_Y - p.y; // 0 at the hip, 1.328 at the knee
        int thigh = left ? 6 : 7, shin = left ? 4 : 5;
        // The first factor is 0 where this branch begins, 0.15 above the hip, and reaches 1 at
        // 0.12 below it. The second fades to 0 at the centre line, so the left and right halves
        // meet without a tear when the legs move apart. A point at x 0.075, y -0.88 gets 0.556 *
        // 0.5, about 0.28, on the thigh and the rest on the pelvis.
        float t_hip = clamp01((d + 0.15f) / 0.27f) * clamp01(ax / 0.15f);
        // The knee blends over 0.12 on either side of the joint, so at y -2.208, straight below
        // the hip, thigh and shin share the weight equally.
        float t_knee = clamp01((d - (THIGH - 0.12f)) / 0.24f);
        w[8] = 1 - t_hip;
        w[thigh] = t_hip * (1 - t_knee);
        w[shin] = t_hip * t_knee;
        return;
    }
    w[8] = 1;
}

// A number plate must stay flat, so all of it follows the torso's bone instead of blending as the
// jersey does near the shoulders.
void plate_weights(const HvVec&, float* w)
{
    for (int i = 0; i < HV_MESH_MAX_BONES; i++)
        w[i] = 0;
    w[8] = 1;
}

// Same as blob, except that every vertex gets its bone weights from rider_weights. The centre must
// therefore be given in the rider's rest pose, since a block placed elsewhere would be tied to the
// wrong bones.
void weighted_blob(HvPart& p, HvVec c, float rx, float ry, float rz, float square, int k, int sides = 14,
                   int rings = 10)
{
    hv_blob(p, c, mul(X, rx), mul(Y, ry), mul(Z, rz), square, sides, rings, band(k), rider_weights);
}

void limb(HvPart& p, HvVec a, HvVec b, float ra, float rb, int k, int rings)
{
    hv_tube(p, a, b, ra, rb, 12, band(k), rider_weights, rings);
}
} // namespace

// Builds the rider in the rest pose, with both sides mirrored by s. The pieces overlap at the
// joints, where a ball hides the seam at the shoulder and elbow. Moving a piece also changes which
// bones it follows, because the weights are worked out from its position.
HvModel sample_model_rider_body(bool first_person)
{
    HvPart gear = hv_part(8, 1, 0.15f, 0.15f, 0.15f);
    HvPart guards = hv_part(30, 1, 0.5f, 0.5f, 0.5f);
    weighted_blob(gear, v3(0, -0.82f, 0.02f), 0.40f, 0.26f, 0.30f, 0.7f, 2);
    if (!first_person) {
        // The first-person view sits inside the head: no torso or neck in front of the eye.
        weighted_blob(gear, v3(0, 0.05f, 0), 0.48f, 0.88f, 0.30f, 0.75f, 0, 20, 16);
        limb(gear, v3(0, 0.8f, 0), v3(0, 1.2f, 0), 0.14f, 0.13f, 6, 2);
    }
    for (float s : { -1.0f, 1.0f }) {
        weighted_blob(gear, v3(s * 0.6f, 0.83f, 0), 0.2f, 0.18f, 0.2f, 0.9f, 1, 12, 8);
        limb(gear, v3(s * 0.58f, 0.86f, 0), v3(s * 1.45f, 0.87f, 0), 0.15f, 0.13f, 0, 6);
        weighted_blob(gear, v3(s * 1.456f, 0.87f, 0), 0.13f, 0.13f, 0.13f, 1, 1, 10, 6);
        limb(gear, v3(s * 1.45f, 0.87f, 0), v3(s * 2.4f, 0.87f, 0), 0.13f, 0.1f, 0, 6);
        weighted_blob(guards, v3(s * 2.52f, 0.87f, 0), 0.14f, 0.09f, 0.1f, 0.7f, 3);
        limb(gear, v3(s * HIP_X, -0.85f, 0), v3(s * HIP_X, -2.2f, 0), 0.23f, 0.17f, 2, 6);
        weighted_blob(guards, v3(s * HIP_X, -2.2f, -0.1f), 0.14f, 0.2f, 0.1f, 0.6f, 5);
        limb(guards, v3(s * HIP_X, -2.3f, 0), v3(s * HIP_X, -3.55f, 0), 0.17f, 0.16f, 4, 5);
        weighted_blob(guards, v3(s * HIP_X, -3.75f, -0.15f), 0.15f, 0.17f, 0.33f, 0.5f, 4);
    }
    HvModel m;
    m.bones = 9;
    m.parts = { gear, guards };
    return m;
}

namespace {
// The plate carries the same nine bones as the rider body even though it uses only bone 8, so the
// body's pose can be applied to it unchanged.
HvModel rider_plate_model()
{
    HvPart plate = hv_part(20, 1, 0.3f, 0.3f, 0.3f);
    // On the back of the jersey (+z), facing backward and reading from behind: seen from
    // there, +x is to the right.
    hv_plate(plate, v3(-0.35f, 0.1f, 0.33f), v3(0.7f, 0, 0), v3(0, 0.5f, 0), 0.02f, WHOLE, plate_weights);
    HvModel m;
    m.bones = 9;
    m.parts = { plate };
    return m;
}

// The helmet about the head's pivot (the top of the neck), facing -z.
HvModel helmet_model()
{
    HvPart shell = hv_part(60, 1, 0.6f, 0.6f, 0.6f);
    HvPart lens = hv_part(90, 1, 1, 1, 1);
    blob(shell, v3(0, 0.36f, 0.03f), 0.35f, 0.37f, 0.42f, 0.85f, 0, 24, 16);
    blob(shell, v3(0, 0.08f, -0.28f), 0.27f, 0.12f, 0.16f, 0.6f, 1);
    tilted_blob(shell, v3(0, 0.68f, -0.42f), 0.3f, 0.025f, 0.22f, 0.35f, 0.5f, 2);
    hv_box(shell, v3(0, 0.05f, -0.45f), mul(X, 0.06f), mul(Y, 0.05f), mul(Z, 0.02f), band(5));
    // The lens reaches z -0.44 and the larger block after it only -0.415, so the lens stands proud
    // and the larger block shows as a frame around its edge.
    blob(lens, v3(0, 0.33f, -0.37f), 0.24f, 0.09f, 0.07f, 0.4f, 3);
    blob(lens, v3(0, 0.33f, -0.355f), 0.27f, 0.11f, 0.06f, 0.4f, 4);
    HvModel m;
    m.parts = { shell, lens };
    return m;
}

// The start-gate flap: at rest it lies on the ground, hinged along x at the origin and
// reaching toward the riders (+z); raising the gate turns it up about that hinge.
HvModel startgate_model()
{
    HvPart plate = hv_part(20, 1, 0.3f, 0.3f, 0.3f);
    HvPart metal = hv_part(40, 1, 0.6f, 0.6f, 0.6f);
    hv_box(plate, v3(0, 0.04f, 1.15f), mul(X, 1.6f), mul(Y, 0.04f), mul(Z, 1.05f), WHOLE);
    // The plate takes the whole texture, so the metal bars sample only this small corner of it,
    // which keeps them close to a single colour.
    const HvUvRect corner = { 0, 0, 0.05f, 0.05f };
    hv_tube(metal, v3(-1.65f, 0.06f, 0), v3(1.65f, 0.06f, 0), 0.07f, 0.07f, 12, corner);
    for (float x : { -1.2f, 0.0f, 1.2f })
        hv_beam(metal, v3(x, 0.1f, 0.1f), v3(x, 0.1f, 2.15f), Y, 0.03f, 0.03f, 0.03f, 0.03f, corner);
    HvModel m;
    m.parts = { plate, metal };
    return m;
}
} // namespace

// The name must have at least two characters, with a letter from 'a' on in second place: "rc125"
// gives style 2 and a two-stroke. Only the frame depends on either value, so the other five models
// have the same shape for every bike. The frame must stay first in the list, because
// sample_models_works replaces entry 0.
std::vector<SampleModelFile> sample_models_bike(const char* bike)
{
    const bool two_stroke = strstr(bike, "125") != nullptr;
    const int style = bike[1] - 'a';
    const std::string b = bike;
    return {
        { b + "_frame.hv", frame_model(two_stroke, style) },
        { b + "_fork_upper.hv", fork_upper_model() },
        { b + "_fork_lower.hv", fork_lower_model() },
        { b + "_swingarm.hv", swingarm_model() },
        { b + "_side_plates.hv", side_plates_model() },
        { b + "_front_plate.hv", front_plate_model() },
    };
}

std::vector<SampleModelFile> sample_models_works()
{
    // The works bike carries the frame of the d-style bikes on the a-model's parts.
    std::vector<SampleModelFile> files = sample_models_bike("ra250f");
    files[0].model = frame_model(false, 3);
    // Every name ends in ".hv", so inserting three characters from the end puts the tag just
    // before the extension. ra250f_frame.hv keeps its stem and its ending, with the tag between
    // them.
    for (SampleModelFile& f : files)
        f.name.insert(f.name.size() - 3, SAMPLE_WORKS_TAG);
    return files;
}

// The wheels' _lod5 forms are listed here because wheel_model builds them itself through its
// detailed flag. sample_models_detail_variants therefore leaves the wheels out, and adding them
// there would repeat those names.
std::vector<SampleModelFile> sample_models_shared()
{
    return {
        { "front_wheel.hv", wheel_model(true, true) },
        { "front_wheel_lod5.hv", wheel_model(true, false) },
        { "rear_wheel.hv", wheel_model(false, true) },
        { "rear_wheel_lod5.hv", wheel_model(false, false) },
        { "rider_head.hv", helmet_model() },
        { "rider_body.hv", sample_model_rider_body(false) },
        { "rider_body_fp.hv", sample_model_rider_body(true) },
        { "rider_plate.hv", rider_plate_model() },
        { "startgate.hv", startgate_model() },
    };
}

// Returns coarser copies of the ten bikes' four curved models and of the rider's head and body, 42
// files for each level. The shapes are built anew at lower detail, not simplified from the
// finished meshes.
std::vector<SampleModelFile> sample_models_detail_variants()
{
    std::vector<SampleModelFile> out;
    const struct {
        const char* suffix;
        float detail;
    } levels[] = { { "_lod5", 0.5f }, { "_lod7", 0.25f } };
    for (const auto& level : levels) {
        // This has to come before any model of the level is built, since the builders take no
        // detail argument and pick it up from here.
        hv_set_detail(level.detail);
        std::vector<SampleModelFile> files;
        for (const char* bike : sample_model_bikes)
            for (SampleModelFile& f : sample_models_bike(bike))
                files.push_back(std::move(f));
        for (SampleModelFile& f : sample_models_works())
            files.push_back(std::move(f));
        files.push_back({ "rider_head.hv", helmet_model() });
        files.push_back({ "rider_body.hv", sample_model_rider_body(false) });
        // Full detail returns as soon as the level's last model is built, so nothing built later
        // by another caller comes out coarse.
        hv_set_detail(1);
        for (SampleModelFile& f : files) {
            // The plates are flat: no coarser form of them.
            if (f.name.find("_plate") != std::string::npos)
                continue;
            // The level goes just before the extension, and for the works bike after its own tag:
            // ra250f_frame.hv becomes ra250f_frame_lod5.hv.
            f.name.insert(f.name.size() - 3, level.suffix);
            out.push_back(std::move(f));
        }
    }
    return out;
}

// ---- files ---------------------------------------------------------------------------
namespace {
// These are written as separate files beside the archive and are left out of it. The match is on
// the exact name, so rider_head_lod5.hv still goes into the archive.
const char* const plain_files[] = { "startgate.hv", "rider_head.hv", "rear_wheel_lod5.hv" };

bool is_plain(const std::string& name)
{
    for (const char* p : plain_files)
        if (name == p)
            return true;
    return false;
}

struct Rgb {
    int r, g, b;
};

// A little deterministic grain so that no band is a flat colour.
int grain(int x, int y, int seed)
{
    // Unsigned arithmetic wraps on overflow, so the same pixel and seed give the same grain on
    // every machine. The remainder 0 to 16 less 8 gives -8 to 8.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return int(h % 17) - 8;
}

// Eight bands from the top; pattern(band, x, y within the band) may darken or lighten.
std::string banded_texture(const Rgb (&colours)[8], int seed, int (*pattern)(int band, int x, int y))
{
    const int size = 256, band_height = size / 8;
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Each band is 32 pixels high and row 0 is the top, in line with band(0) near v 1. Row
            // 100 falls in band 3, and the pattern is given y 4 within it.
            int band = y / band_height;
            int shade = grain(x, y, seed) + pattern(band, x, y % band_height);
            const int c[3] = { colours[band].r, colours[band].g, colours[band].b };
            for (int k = 0; k < 3; k++) {
                // One shade is added to all three channels, so the pixel gets lighter or darker
                // without a deliberate change of hue. The clamp is needed because a dark colour
                // with a stripe of -70 would otherwise wrap round to a bright byte.
                int v = c[k] + shade;
                rgb[(size_t(y) * size + size_t(x)) * 3 + size_t(k)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    // An empty result means the encoding failed. Nothing is reported here, as sample_models_write
    // checks all the textures together.
    return image_png_bytes(rgb.data(), size, size, 3);
}

// The pattern functions return an offset to brightness, with 0 leaving the band to its colour and
// grain. Their band numbers must match the k used by the model builders: band 1 here reaches the
// shrouds only because frame_model builds them with band 1.
int bike_pattern(int band, int x, int y)
{
    if (band == 1) // graphics: diagonal stripes across the shrouds
        return ((x + 2 * y) / 12) % 3 == 0 ? -70 : 0;
    if (band == 4) // seat: gripper ribs
        return (y % 6) < 2 ? -12 : 0;
    if (band == 3) // engine: cast fins
        return (x % 10) < 2 ? 25 : 0;
    return 0;
}

int wheel_pattern(int band, int x, int y)
{
    // Out of every 24 pixels 18 are lightened and 6 left as a gap, on rows 13 to 17 of the band,
    // which looks like blocks of lettering.
    if (band == 0) // tyre sidewall lettering band
        return (y > 12 && y < 18 && (x / 6) % 4 != 3) ? 30 : 0;
    if (band == 5) // disc holes
        return ((x % 16) < 4 && (y % 16) < 4) ? -60 : 0;
    return 0;
}

int gear_pattern(int band, int x, int y)
{
    if (band == 0) // jersey: a chest panel and side stripes
        return (x > 96 && x < 160) ? 30 : ((x / 24) % 4 == 0 ? -40 : 0);
    if (band == 2) // pants: padded seams
        return (y % 10) == 0 || (x % 32) == 0 ? -30 : 0;
    if (band == 4) // boots: buckles
        return (x % 40) < 6 && (y % 10) < 5 ? 70 : 0;
    return 0;
}

int helmet_pattern(int band, int x, int y)
{
    if (band == 0) // shell: a wide centre stripe
        return (x > 100 && x < 156) ? 80 : 0;
    if (band == 3) // lens: a soft reflection
        return y < 10 ? 40 : 0;
    return 0;
}

// Returns 1 on success, or 0 after a line on stderr. The file is opened in binary mode so that
// line ends are written as given on every platform.
int write_file(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "sample models: cannot write %s\n", path.c_str());
        return 0;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // The result of closing counts as well, because buffered bytes may reach the disk only then
    // and fail there. With &= the close runs even after a failed write, so the file never stays
    // open.
    ok &= fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "sample models: cannot write %s\n", path.c_str());
    return ok;
}
} // namespace

// Returns 1 when everything is written, or 0 at the first failure. The full-detail models are
// collected before the coarser variants, and all the textures are painted and checked before the
// first file is opened.
int sample_models_write(const std::string& out)
{
    std::vector<SampleModelFile> files = sample_models_shared();
    for (const char* bike : sample_model_bikes)
        for (SampleModelFile& f : sample_models_bike(bike))
            files.push_back(std::move(f));
    for (SampleModelFile& f : sample_models_works())
        files.push_back(std::move(f));
    for (SampleModelFile& f : sample_models_detail_variants())
        files.push_back(std::move(f));
    std::vector<SafMember> members;
    // The bikes' own colours; the 125s share their letter's colour with the 250s.
    struct Make { const char* name; Rgb main, accent; } makes[] = {
        { "ra250f", { 200, 28, 30 }, { 240, 240, 240 } }, { "rb250f", { 20, 60, 190 }, { 240, 240, 240 } },
        { "rc250f", { 235, 200, 20 }, { 30, 30, 30 } },   { "rd250f", { 40, 160, 50 }, { 20, 20, 20 } },
        { "ra125", { 200, 28, 30 }, { 30, 30, 30 } },     { "rb125", { 20, 60, 190 }, { 235, 200, 20 } },
        { "rc125", { 235, 200, 20 }, { 20, 60, 190 } },   { "rd125", { 40, 160, 50 }, { 240, 240, 240 } },
        { "re125", { 240, 120, 20 }, { 30, 30, 30 } },    { "rd250f_se", { 25, 25, 28 }, { 40, 160, 50 } },
    };
    // Each texture takes the next seed, so no two share the same grain. The seed depends on
    // position, so a texture inserted early changes the bytes of every one after it.
    int seed = 1;
    for (const Make& m : makes) {
        const Rgb bands[8] = { m.main, m.accent, { 150, 150, 160 }, { 70, 70, 74 }, { 22, 22, 24 },
                               { 185, 185, 190 }, { 30, 30, 30 }, { 45, 45, 48 } };
        members.push_back({ std::string(m.name) + ".png", banded_texture(bands, seed++, bike_pattern) });
    }
    const Rgb wheels[8] = { { 28, 28, 28 }, { 38, 38, 38 }, { 170, 170, 178 }, { 200, 200, 205 },
                            { 120, 120, 125 }, { 160, 160, 165 }, { 40, 40, 40 }, { 40, 40, 40 } };
    const Rgb gear[8] = { { 30, 70, 180 }, { 240, 240, 240 }, { 60, 60, 70 }, { 30, 30, 30 },
                          { 220, 220, 225 }, { 200, 30, 30 }, { 210, 160, 130 }, { 40, 40, 40 } };
    const Rgb helmet[8] = { { 230, 230, 235 }, { 30, 70, 180 }, { 30, 70, 180 }, { 60, 70, 90 },
                            { 25, 25, 25 }, { 90, 90, 95 }, { 40, 40, 40 }, { 40, 40, 40 } };
    members.push_back({ "wheels.png", banded_texture(wheels, seed++, wheel_pattern) });
    members.push_back({ "rider_body.png", banded_texture(gear, seed++, gear_pattern) });
    members.push_back({ "rider_head.png", banded_texture(helmet, seed++, helmet_pattern) });

    // The robot roster's liveries: "NAME-altN.png" beside each default texture. One dash
    // keeps the plain models; the two-dash works livery brings models of its own.
    const Rgb alt_main[3] = { { 240, 240, 240 }, { 20, 20, 22 }, { 120, 30, 150 } };
    const Rgb alt_accent[3] = { { 200, 28, 30 }, { 235, 200, 20 }, { 240, 240, 240 } };
    // The helmet gets the jersey's two colours the other way round, so it stands out against the
    // body. Only bands 0 to 2 change, and the default arrays are copied first so that each livery
    // starts from the plain colours.
    for (int n = 0; n < 3; ++n) {
        Rgb g[8], h[8];
        std::copy(std::begin(gear), std::end(gear), g);
        std::copy(std::begin(helmet), std::end(helmet), h);
        g[0] = alt_main[n];
        g[1] = alt_accent[n];
        h[0] = alt_accent[n];
        h[1] = h[2] = alt_main[n];
        const std::string tag = "-alt" + std::to_string(n + 1) + ".png";
        members.push_back({ "rider_body" + tag, banded_texture(g, seed++, gear_pattern) });
        members.push_back({ "rider_head" + tag, banded_texture(h, seed++, helmet_pattern) });
        // There are two alternative wheel sets for three rider liveries, so alt3 has no wheel
        // texture.
        if (n < 2) {
            Rgb w[8];
            std::copy(std::begin(wheels), std::end(wheels), w);
            w[2] = w[3] = n == 0 ? Rgb{ 30, 30, 32 } : Rgb{ 210, 170, 40 }; // black or gold rims
            members.push_back({ "wheels" + tag, banded_texture(w, seed++, wheel_pattern) });
        }
    }
    for (const Make& m : makes) {
        const bool two_stroke = strstr(m.name, "125") != nullptr;
        // These two have only their default texture. The test is on the whole name, because
        // "rd250f_se" shares its start with rd250f, which does get alternatives.
        if (strcmp(m.name, "re125") == 0 || strcmp(m.name, "rd250f_se") == 0)
            continue;
        // The 125s get alt1 only and the 250s both. For ra250f, alt1 has a near-white main colour
        // with red stripes, and alt2 halves the red { 200, 28, 30 } to { 100, 14, 15 } and keeps
        // the accent.
        for (int n = 0; n < (two_stroke ? 1 : 2); ++n) {
            // alt1 swaps main and accent colours, alt2 darkens the main colour.
            const Rgb main = n == 0 ? m.accent : Rgb{ m.main.r / 2, m.main.g / 2, m.main.b / 2 };
            const Rgb accent = n == 0 ? m.main : m.accent;
            const Rgb bands[8] = { main, accent, { 150, 150, 160 }, { 70, 70, 74 }, { 22, 22, 24 },
                                   { 185, 185, 190 }, { 30, 30, 30 }, { 45, 45, 48 } };
            members.push_back({ std::string(m.name) + "-alt" + std::to_string(n + 1) + ".png",
                                banded_texture(bands, seed++, bike_pattern) });
        }
    }
    {
        const Rgb bands[8] = { { 20, 20, 22 }, { 200, 28, 30 }, { 200, 200, 205 }, { 40, 40, 44 },
                               { 200, 28, 30 }, { 210, 170, 40 }, { 30, 30, 30 }, { 20, 20, 22 } };
        members.push_back({ std::string(SAMPLE_WORKS_LIVERY) + ".png", banded_texture(bands, seed++, bike_pattern) });
    }
    // At this point members holds textures only. Checking before the models are added and before
    // anything is written means that a failed encoding leaves the output folder untouched.
    for (const SafMember& t : members)
        if (t.bytes.empty()) {
            fprintf(stderr, "sample models: cannot encode %s\n", t.name.c_str());
            return 0;
        }
    for (const SampleModelFile& f : files) {
        std::string text = hv_text(f.model, f.model.bones ? "rider" : "bones");
        // The loose files are written as the loop reaches them, while the rest wait in members for
        // the single archive write at the end. If a loose file fails, the function returns before
        // models.saf is written.
        if (is_plain(f.name)) {
            if (!write_file(out + "/" + f.name, text))
                return 0;
        } else {
            members.push_back({ f.name, std::move(text) });
        }
    }
    return saf_write(out + "/models.saf", members);
}
