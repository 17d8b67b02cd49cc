// millbrook's learned lines, made by riding. For each skill a rider who is not a robot (so
// the gate progress records its laps as line pieces, as it does a player's) rides a few
// laps from several places of the start gate, steered by the robots' own riding control
// along a line laid on the track's centreline at that skill's pace. The pieces are saved as
// the skill's lines file in millbrook's folder. Recorded laps give untested pieces: the
// chains through them form once robots have raced them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/talc_base.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "platform/host/host_egl.h"
#include "sim/autopilot.h"
#include "sim/bike.h"
#include "sim/lines.h"
#include "sim/race_timing.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "tools/common/track_ground.h"
#include "tools/mkdata/mkdata.h"

namespace {

// How a skill's recording rider rides: its top speed and the sideways grip it trusts.
struct Pace {
    float top;       // ft/s
    float lateral_g; // of 32 ft/s^2
};
const Pace PACES[LINES_LEVELS] = { { 36.0f, 0.45f }, { 46.0f, 0.55f }, { 56.0f, 0.65f } };
constexpr float BRAKING = 12.0f;   // ft/s^2 the pace slows by into a turn
constexpr float MIN_PACE = 12.0f;  // ft/s
constexpr float DOUBLE_PACE = 24.0f; // ft/s: rolled, not jumped
constexpr float WHOOPS_PACE = 18.0f;
constexpr float JOIN_FEET = 200.0f; // from a place off the centreline onto it
constexpr int RIDE_LAPS = 2;
// Places of the start gate's first row, so that robots find a first piece near wherever
// they stand.
constexpr int PLACES[] = { 5, 14 };

float smoothstep(float t)
{
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return t * t * (3.0f - 2.0f * t);
}

// The pace at each foot of the lap: the skill's top speed, what its grip allows in the
// turn, and slowing in time for the turns ahead.
std::vector<float> pace_along(const TrackGround& g, const Pace& pace)
{
    const int n = (int)g.line.size();
    std::vector<float> v((size_t)n);
    for (int i = 0; i < n; ++i) {
        const float k = std::fabs(g.line[(size_t)i].curvature);
        const float grip = k > 1e-6f ? std::sqrt(pace.lateral_g * 32.0f / k) : pace.top;
        v[(size_t)i] = std::max(MIN_PACE, std::min(pace.top, grip));
    }
    // The double and the whoops are rolled, not jumped: a line of the centre has no take-off.
    for (const TrackFeature& f : g.features) {
        const float cap = f.kind == "double" ? DOUBLE_PACE : f.kind == "whoops" ? WHOOPS_PACE : 0.0f;
        if (cap > 0.0f)
            for (int i = (int)f.s - 10; i < (int)(f.s + f.length); ++i)
                v[(size_t)((i + n) % n)] = std::min(v[(size_t)((i + n) % n)], cap);
    }
    // Twice round, so the turns just after the start line slow the end of the lap too.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = n - 1; i >= 0; --i) {
            const float next = v[(size_t)((i + 1) % n)];
            v[(size_t)i] = std::min(v[(size_t)i], std::sqrt(next * next + 2.0f * BRAKING));
        }
    return v;
}

// The followed line: from the place `across` ft right of the centreline onto it, then laps
// of it, a sample every quarter second of the pace as the recordings are.
std::vector<LineSample> line_along(const TrackGround& g, const std::vector<float>& pace, float across, int laps)
{
    const int n = (int)g.line.size();
    std::vector<LineSample> out;
    for (float s = 0.0f; s < (float)(n * laps);) {
        const int i = (int)s;
        const float f = s - (float)i;
        const TrackLinePoint& a = g.line[(size_t)(i % n)];
        const TrackLinePoint& b = g.line[(size_t)((i + 1) % n)];
        const float side = across * (1.0f - smoothstep(s / JOIN_FEET));
        const float x = a.x + (b.x - a.x) * f - a.tz * side;
        const float z = a.z + (b.z - a.z) * f + a.tx * side;
        const float speed = pace[(size_t)(i % n)];
        out.push_back({ x, terrain_height_at(terrain, x, z) + 2.0f, z, speed, 0.0f });
        s += speed * 0.25f;
    }
    return out;
}

// Behind the gate and through the launch the rider is on the brakes or letting the clutch
// in; afterwards the robots' control rides the line.
void steer(Bike* b)
{
    const float t = (float)((race.sim_tick - race.gate_drop_tick) * sim_step) - 0.25f;
    if (t < 2.0f) {
        autopilot_launch(b, t);
        if (t < 0.0f)
            b->front_brake = b->rear_brake = 1.0f;
        b->robot.last_advance_tick = race.sim_tick;
        return;
    }
    autopilot_ride_line(b);
}

// RIDE_LAPS laps from a place, and on into the next lap until its first piece ends: a
// piece is stored once the segment after it is over. 1 when the rider got that far.
int ride(const TrackGround& g, const std::vector<float>& pace, int place, int skill)
{
    int places[MAX_RIDERS] = {};
    places[place] = LINEUP_ROBOT;
    if (!race_reset(places, 0, 0, 0, RIDE_LAPS + 1, skill))
        return 0;
    Bike* b = race.riders[place];
    // Personality 0: a rider whose laps are recorded.
    b->robot = BikeRobotState{};
    b->robot.lean_limit_tick = -1000000;
    const dReal* at = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
    const TrackLinePoint& start = g.line[0];
    const float across = -((float)at[0] - start.x) * start.tz + ((float)at[2] - start.z) * start.tx;
    b->followed_line.count = 0;
    for (const LineSample& s : line_along(g, pace, across, RIDE_LAPS + 1))
        talc_array_append(&b->followed_line, &s);
    const int limit = race.gate_drop_tick + RIDE_LAPS * 300 * 128;
    const int last_segment = first_lap_segments + (RIDE_LAPS - 1) * lap_segments;
    auto done = [&] { return timing_count_gates(b->progress.gate_counter) > last_segment; };
    while (!done() && race.sim_tick < limit) {
        steer(b);
        world_tick();
    }
    return done();
}

// Rows of the tables without a piece.
int empty_rows()
{
    int empty = 0;
    for (int row = 0; row < line_segment_rows; ++row) {
        const LineSlot* slots = lines_row(row);
        bool any = false;
        for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k)
            any = any || slots[k].sample_count > 0;
        empty += !any;
    }
    return empty;
}

} // namespace

int mkdata_lines(const std::string& out)
{
    // The lines are saved into the user's folder; a scratch one here, moved into place.
    std::error_code ec;
    const std::string folder = std::filesystem::absolute(out, ec).string();
    const std::string user = folder + "/.lines-user";
    std::filesystem::remove_all(user, ec);
    setenv("QB_HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    setenv("TALC_LOGFILE", (user + "/log.txt").c_str(), 1);
    if (!host_egl_open_headless()) {
        fprintf(stderr, "mkdata: no OpenGL context: %s\n", host_egl_error());
        return 0;
    }
    sim_world_open();
    world_tick_links_set();
    track_list_discover();
    settings.track.index = track_list_find("millbrook");
    const TrackGround g = track_ground_millbrook();
    int ok = settings.track.index >= 0;
    for (int skill = 0; skill < LINES_LEVELS && ok; ++skill) {
        const std::vector<float> pace = pace_along(g, PACES[skill]);
        for (int place : PLACES)
            ride(g, pace, place, skill);
        ok = line_slots != nullptr && lines_save(skill);
        if (ok && empty_rows() > 0)
            fprintf(stderr, "mkdata: %s: %d segments without a piece\n", lines_file_names[skill], empty_rows());
    }
    race_free_bikes();
    if (current_track_name)
        track_free();
    sim_world_close();
    std::filesystem::create_directories(folder + "/millbrook", ec);
    for (int skill = 0; skill < LINES_LEVELS && ok; ++skill) {
        const std::string name = std::string("/millbrook/") + lines_file_names[skill];
        std::filesystem::rename(user + "/Rutmoor" + name, folder + name, ec);
        ok = !ec;
    }
    std::filesystem::remove_all(user, ec);
    if (!ok)
        fprintf(stderr, "mkdata: millbrook's lines could not be ridden and saved\n");
    return ok;
}
