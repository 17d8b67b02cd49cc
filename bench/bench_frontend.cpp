// bench_frontend: the world drawing, the riders and the heads-up display.
//   world_frame_640x480: N ms    one scene_render_world of millbrook from its start straight,
//                                everything but riders, glFinish included, on the headless
//                                context (llvmpipe): mean over 40 frames after 8 warm-up frames
//   billboard_pass_10000: N us   keys, sort and batching of 10,000 billboards spread around
//                                the eye (8 textures, the default lookahead), no drawing:
//                                best of 200 passes
// and a whole game frame of a race of 40 on millbrook (chase camera on slot 0, the world,
// both overlays, glFinish) at 640x480, mean over 40 frames after the ground has settled:
//   frame_40_gate: N fps         at the start gate, before the drop
//   frame_40_race: N fps         60 s into the race, ridden by the robots on the data set's
//                                learned lines
//   rider_pose_40: N us          the nine bones and the head of all 40 riders: best of 200
//   hud_cpu: N ms                both overlays with a 40-row results table, the render
//                                statistics and five messages, without glFinish: median of
//                                200
// With an argument, the data set in that folder is used; otherwise mkdata writes one into
// a temporary folder first.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "bench/support/bench_support.h"
#include "engine/gl.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "engine/msg.h"
#include "frontend/billboard_pass.h"
#include "frontend/hud.h"
#include "frontend/rider_pose.h"
#include "frontend/scene.h"
#include "game/frame_timing.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/race_timing.h"
#include "sim/world_tick.h"
#include "tools/common/race_frame.h"
#include "platform/host/host_egl.h"
#include "sim/race.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"
#include "tools/common/bench_data.h"
#include "tools/common/gl_target.h"
#include "tools/common/track_ground.h"

namespace {

int world_frame()
{
    const int width = 640, height = 480;
    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_frontend: no OpenGL context: %s\n", host_egl_error());
        return 0;
    }
    gl_load_extensions();
    gl_shaders_enabled = 0; // "Use Shader Programs" is No by default
    if (!gl_target_open(width, height, 1)) {
        fprintf(stderr, "bench_frontend: no framebuffer objects to draw into\n");
        return 0;
    }
    track_list_discover();
    current_track = string_intern("millbrook");
    if (!track_load()) {
        fprintf(stderr, "bench_frontend: millbrook does not load\n");
        return 0;
    }
    race = RaceState{};
    race.race_five_second_ticks = 640;
    race.race_total_laps = RACE_LAPS_UNKNOWN;
    race.race_halfway_lap = RACE_LAPS_UNKNOWN;
    screen_width = width;
    screen_height = height;
    // On the start straight, a rider's eye height up, looking along it and a little down.
    float point[2], heading[2];
    track_ground_millbrook_start(point, heading);
    const float eye[3] = { point[0], terrain_height_at(terrain, point[0], point[1]) + 6.0f, point[1] };
    const float pitch = -0.15f, c = std::cos(pitch), s = std::sin(pitch);
    const float forward[3] = { heading[0] * c, s, heading[1] * c };
    const float right[3] = { -heading[1], 0, heading[0] };
    const float up[3] = { right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                          right[0] * forward[1] - right[1] * forward[0] };
    const float view[9] = { right[0], up[0], -forward[0], right[1], up[1], -forward[1], right[2], up[2], -forward[2] };
    for (int i = 0; i < 3; ++i) {
        terrain->camera_position[i] = eye[i];
        terrain->camera_forward[i] = forward[i];
    }
    for (int frame = 0; frame < TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES; ++frame)
        terrain_update_ground_textures(terrain);
    for (int frame = 0; frame < 8; ++frame)
        scene_render_world(eye, view, -1);
    glFinish();
    const int frames = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        scene_render_world(eye, view, -1);
        glFinish();
    }
    const double t = bench_seconds_since(start) / frames;
    track_free();
    printf("world_frame_640x480: %.2f ms\n", t * 1e3);
    return 1;
}

void billboard_pass()
{
    const int count = 10000;
    track_objects_init();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-1500, 1500), size(2, 12), aspect(0.3f, 2.0f);
    std::uniform_int_distribution<int> texture(1, 8);
    const int zeros[2] = {};
    for (int i = 0; i < count; ++i) {
        Billboard b = {};
        b.x = xz(rng);
        b.z = xz(rng);
        b.size = size(rng);
        b.aspect = aspect(rng);
        b.texture = (unsigned)texture(rng);
        b.tint[0] = b.tint[1] = b.tint[2] = b.tint[3] = 255;
        talc_array_append(&billboards, &b);
        talc_array_append(&billboard_order, &zeros[0]);
        talc_array_append(&billboard_order, &zeros[1]);
    }
    const float eye[3] = { 0, 6, 0 };
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const float view[9] = { c, 0, -s, 0, 1, 0, s, 0, c }; // level, turned a little
    double best = 1e30;
    int listed = 0;
    for (int run = 0; run < 200; ++run) {
        float r[3];
        const auto start = std::chrono::steady_clock::now();
        listed = billboard_pass_prepare(eye, view, r);
        best = std::min(best, bench_seconds_since(start));
    }
    track_objects_free();
    if (listed <= 0)
        fprintf(stderr, "bench_frontend: no billboard in front of the eye\n");
    printf("billboard_pass_10000: %.0f us\n", best * 1e6);
}

// Frames per second of the game frame as the race stands, after the ground has settled.
double game_frame_fps(int width, int height)
{
    race_frame_draw(width, height, 1);
    glFinish();
    const int frames = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        race_frame_draw(width, height, 0);
        glFinish();
    }
    return frames / bench_seconds_since(start);
}

int race_frames()
{
    const int width = 640, height = 480;
    if (!race_frame_world_open())
        return 0;
    // The framebuffer of world_frame is still bound, at the same size.
    race_frame_load_overlays();
    settings_reset();
    settings.track.index = track_list_find("millbrook");
    int places[MAX_RIDERS];
    for (int& p : places)
        p = LINEUP_ROBOT;
    race.sim_tick = 0;
    if (!race_reset(places, 0, 0, 0, 3, 0)) {
        fprintf(stderr, "bench_frontend: the race on millbrook was not set up\n");
        race_frame_world_close();
        return 0;
    }
    viewed_rider = 0;
    printf("frame_40_gate: %.1f fps\n", game_frame_fps(width, height));

    // The robots spread along the lap as a race does. A scripted field rides straight on
    // and piles up in one heap in front of the camera, which is the start gate's case
    // again, not a race's.
    while (race.sim_tick < 60 * 128)
        world_tick();
    printf("frame_40_race: %.1f fps\n", game_frame_fps(width, height));

    float positions[27], axes[81], head[3], head_rotation[9];
    double best = 1e30;
    for (int run = 0; run < 200; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (Bike* b : race.riders)
            if (b) {
                rider_pose_bones(b, positions, axes);
                rider_pose_head(b, head, head_rotation);
            }
        best = std::min(best, bench_seconds_since(start));
    }
    printf("rider_pose_40: %.1f us\n", best * 1e6);

    // Everybody has finished: the table has 40 rows.
    for (int m = 0; m < MAX_RIDERS; ++m) {
        race.classification[m] = { m, bike_get_gate_counter(race.riders[m]), race.sim_tick - m };
        race.riders[m]->progress.finished = 1;
    }
    race.classification_count = MAX_RIDERS;
    draw_render_stats = 1;
    for (int i = 0; i < MESSAGE_VISIBLE_MAX; ++i)
        msg_postf("Message %d of the benchmark", i);
    message_ring.message_visible = MESSAGE_VISIBLE_MAX;
    FrameTiming timing;
    std::vector<double> times;
    for (int run = 0; run < 200; ++run) {
        timing.frame_time_max = 1.0 / 60;
        const auto start = std::chrono::steady_clock::now();
        hud_draw_race(viewed_rider);
        hud_draw_overlay(viewed_rider, &timing);
        times.push_back(bench_seconds_since(start));
        if (run % 20 == 19)
            glFinish(); // the queue drains outside the timed part
    }
    printf("hud_cpu: %.3f ms\n", bench_median(times) * 1e3);
    draw_render_stats = 0;
    race_frame_world_close();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const BenchData data = bench_data_open(argc, argv, "bench_frontend");
    if (data.folder.empty())
        return 1;
    const int drawn = world_frame();
    billboard_pass();
    const int raced = drawn && race_frames();
    bench_data_done(data);
    return drawn && raced ? 0 : 1;
}
