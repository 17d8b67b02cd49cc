// rmtool ride NAME SECONDS THROTTLE [TRACK]: one bike ridden by the simulation alone, on
// flat generated ground or from the first start gate of a track, with automatic shifting
// and clutch (and the automatic dab, so that it can stand). It stands still for 3 s with
// the throttle shut (the suspension's sag is measured then) and then rides straight.
#include "tools/rmtool/rmtool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <ode/ode.h>

#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "game/track.h"
#include "platform/host/host_egl.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/bike_drivetrain.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "tools/common/ride_scene.h"

namespace {

constexpr int STAND_TICKS = 3 * 128;

struct Place {
    float x, z, yaw;
};

// The ground to ride on; 0 after a line on stderr.
int open_ground(const char* track, Place* place)
{
    if (!track) {
        ride_scene_flat_ground(terrain);
        *place = { 512.0f, 960.0f, 0.0f };
        return 1;
    }
    track_list_discover();
    if (track_list_find(track) < 0) {
        fprintf(stderr, "rmtool: '%s' is not a track folder\n", track);
        return 0;
    }
    current_track = string_intern(track);
    const int first = message_ring.message_next;
    if (!track_load()) {
        rmtool_print_messages(first);
        return 0;
    }
    if (start_gate_count > 0) {
        // Place 0 as race set-up puts it: 10/16 ft behind the gate's point.
        const float a = start_gate_angles[0];
        *place = { start_gate_positions[0][0] + std::sin(a) * 0.625f,
                   start_gate_positions[0][2] + std::cos(a) * 0.625f, a };
    } else {
        *place = { terrain->size / 2, terrain->size / 2, 0.0f };
    }
    return 1;
}

float horizontal_distance(const dReal* a, const float b[3])
{
    return (float)std::hypot(a[0] - b[0], a[2] - b[2]);
}

} // namespace

int rmtool_ride(int argc, char** argv)
{
    double seconds = 0, throttle = 0;
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: rmtool ride NAME SECONDS THROTTLE [TRACK]\n");
        return 1;
    }
    if (!rmtool_parse_number(argv[1], &seconds) || seconds < 0 || seconds > 3600 ||
        !rmtool_parse_number(argv[2], &throttle) || throttle < 0 || throttle > 1) {
        fprintf(stderr, "rmtool: SECONDS must be 0..3600 and THROTTLE 0..1\n");
        return 1;
    }
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    sim_world_open();
    Place place{};
    const char* track = argc == 4 ? argv[3] : nullptr;
    if (!open_ground(track, &place)) {
        sim_world_close();
        return 1;
    }
    race = RaceState{};
    Bike* bike = bike_create(argv[0], 0, "1", nullptr, nullptr, nullptr, nullptr);
    bike_drop_onto_ground(bike, place.x, place.z, place.yaw);
    bike_set_auto_shift(bike, 1);
    bike_set_auto_dab(bike, 1);
    bike_set_clutch(bike, 1);

    bike_set_throttle(bike, 0);
    for (int i = 0; i < STAND_TICKS; ++i)
        ride_scene_tick(&bike, 1);
    const float fork = std::clamp((float)-dJointGetSliderPosition(bike->joints[BIKE_JOINT_FORK]), 0.0f,
                                  bike->info.fork_travel);
    const float shock = std::clamp((float)-dJointGetHingeAngle(bike->joints[BIKE_JOINT_SWINGARM]), 0.0f,
                                   bike->info.swingarm_travel);

    dBodyID frame = bike_get_frame_body(bike);
    const dReal* p = dBodyGetPosition(frame);
    const float start[3] = { (float)p[0], (float)p[1], (float)p[2] };
    float top = 0;
    int crashed = 0;
    bike_set_throttle(bike, (float)throttle);
    for (int i = 0; i < (int)(seconds * 128); ++i) {
        ride_scene_tick(&bike, 1);
        top = std::max(top, bike_get_speed_mph(bike));
        crashed |= bike->crash_timer > 0;
    }
    const dReal* r = dBodyGetRotation(frame);
    printf("distance: %.2f\n", horizontal_distance(dBodyGetPosition(frame), start));
    printf("top_speed_mph: %.2f\n", top);
    printf("gear: %d\n", bike_get_gear(bike) + 1);
    printf("rpm: %.0f\n", bike_get_engine_rpm(bike));
    printf("upright: %d\n", r[5] > 0.7071 ? 1 : 0); // the frame's up axis within 45 degrees
    printf("crashed: %d\n", crashed);
    printf("fork: %.4f\n", fork);
    printf("shock: %.4f\n", shock);

    bike_destroy(bike);
    dJointGroupEmpty(contact_group);
    if (track)
        track_free();
    else
        terrain_free(terrain);
    sim_world_close();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "rmtool: cannot write standard output\n");
        return 1;
    }
    return 0;
}
