/*
 * Holds the robot riders' table and stores a row number in the bike by name; separately, it
 * measures a bike's place along its followed line by comparing samples with the frame's own
 * forward axis.
 */
#include "sim/autopilot.h"

#include <cstring>

#include "engine/talc_base.h"
#include "sim/bike.h"
#include "engine/vec3.h"

const Personality autopilot_personalities[AUTOPILOT_PERSONALITIES] = {
    { "empty", 0, 0, 0.0f, 0.0f, 0.0f },
    { "bramble", 0, 0, 1.0f, 0.2f, 0.4f },
    { "thistle", 2, 1, 10.0f, 0.2f, 0.4f },
    { "nettle", 1, 0, 10.0f, 0.0f, 0.1f },
    { "tester", 3, 3, 1.0f, 0.2f, 0.4f }, // level 3: the exploring costs
};

void bike_set_personality(Bike* bike, const char* name)
{
    // Starts past row 0, so asking for "empty" matches nothing and ends on row 1, as a null name
    // does.
    for (int i = 1; i < AUTOPILOT_PERSONALITIES; ++i)
        if (name && strcmp(name, autopilot_personalities[i].name) == 0) {
            bike->robot.personality = i;
            return;
        }
    talc_log_printf("auto pilot personality '%s' not found\n", name ? name : "");
    bike->robot.personality = 1;
}

float autopilot_line_progress(const Bike* bike)
{
    const GrowArray* line = &bike->followed_line;
    const int n = line->data ? line->count : 0;
    if (n == 0)
        return 0.0f;
    const LineSample* s = talc_array_items<LineSample>(line);
    const dBodyID frame = bike->bodies[BIKE_BODY_FRAME];
    const dReal* pos = dBodyGetPosition(frame);
    const dReal* r = dBodyGetRotation(frame); // 3 x 4, row-major: column 2 is the body's z axis
    const Vec3 p = { float(pos[0]), float(pos[1]), float(pos[2]) };
    const Vec3 f = { -float(r[2]), -float(r[6]), -float(r[10]) };
    auto ahead = [&](int k) { return vec3_dot(Vec3{ s[k].x, s[k].y, s[k].z } - p, f); };
    // The search runs backward from the sample before the cursor, so a later stretch of line
    // passing close by cannot be picked.
    int k = bike->robot.followed_cursor - 1;
    if (k >= n)
        k = n - 1;
    float dk = 0.0f;
    for (; k >= 0; --k) {
        dk = ahead(k);
        if (dk < 0.0f)
            break;
    }
    if (k < 0 || k + 1 >= n)
        return (float)(k + 1);
    const float dn = ahead(k + 1);
    if (!(dn > 0.0f))
        return (float)(k + 1);
    // Here dk < 0 and dn > 0, so the divisor is positive: dk = -3 and dn = 1 give t = 3 / 4.
    float t = -dk / (dn - dk);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return (float)(k + 1) + t;
}
