// millbrook as mkdata writes it, loaded whole by the game's track loader: its gates, objects
// and light, the bike table's shapes, the recorded track hash, and "rmtool tracks".
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/image.h"
#include "engine/runtime.h"
#include "engine/shape.h"
#include "engine/texture.h"
#include "game/series.h"
#include "game/track.h"
#include "sim/racing_line.h"
#include "sim/statue_grid.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "terrain/flaggers.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"

namespace {

// Changes only on purpose: when millbrook's ground, gates, statues or shapes change.
const char* const MILLBROOK_HASH = "b6f2f39db02f7567ec169362ca1de13b1ef142dd";

} // namespace

// One test case: mkdata writes the whole data set once for it.
TEST_F(GlTest, MillbrookLoadsWithItsObjects)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;

    const ToolRun tracks = test_tool("rmtool", "tracks");
    EXPECT_EQ(tracks.code, 0) << tracks.err;
    EXPECT_EQ(tracks.out, "millbrook\tMillbrook\nmillbrook_practice\tMillbrook Practice\n");

    // rmtool track loads the whole track and names what it holds.
    const ToolRun listed = test_tool("rmtool", "track millbrook");
    EXPECT_EQ(listed.code, 0) << listed.err;
    const std::string& track = listed.out;
    EXPECT_NE(track.find(std::string("\nhash: ") + MILLBROOK_HASH + "\n"), std::string::npos) << track;
    for (const char* key : { "\ntiming_gates: ", "\nfirst_lap_gates: ", "\nlap_gates: ", "\nstart_gates: ",
                             "\nstatues: ", "\nbillboards: ", "\nflaggers: ", "\nflares: 1\n" })
        EXPECT_NE(track.find(key), std::string::npos) << key;

    ASSERT_EQ(track_list_discover(), 2);
    // The sample series races robots of the roster on millbrook.
    series_load_all();
    ASSERT_EQ(series_count, 1);
    EXPECT_STREQ(series_list[0].title, "Millbrook Cup");
    EXPECT_EQ(series_list[0].completed, 0);
    for (int i = 0; i < series_list[0].opponent_count; ++i) {
        EXPECT_GE(series_list[0].opponent_numbers[i], 20);
        EXPECT_LE(series_list[0].opponent_numbers[i], 99);
    }
    for (int m = 0; m < series_list[0].moto_count; ++m)
        EXPECT_STREQ(track_folders[series_list[0].motos[m].track], "millbrook");
    series_free_all();

    current_track = "millbrook";
    ASSERT_EQ(track_load(), 1);
    EXPECT_STREQ(current_track_name, "Millbrook");
    char hash[41];
    track_hash_hex(hash);
    EXPECT_STREQ(hash, MILLBROOK_HASH);

    // A start gate of at least 20 places, its flaps on their shapes.
    EXPECT_GE(start_gate_count, 20);
    for (int i = 0; i < start_gate_count; ++i) {
        const Statue* flap = statue_at(start_gate_statues[i]);
        EXPECT_NE(flap->model, nullptr);
        EXPECT_NE(flap->shape, nullptr);
        EXPECT_NE(flap->texture, 0u);
    }
    // Checkpoints around the whole lap, each list with an untimed entry.
    EXPECT_GE(timing_gate_count, 10);
    EXPECT_EQ(first_lap_gates, timing_gate_count);
    EXPECT_LT(first_lap_segments, first_lap_gates);
    EXPECT_LT(lap_segments, lap_gates);
    float longest = 0;
    for (int i = 0; i < timing_gate_count; ++i) {
        const TimingGate& a = timing_gates[i];
        const TimingGate& b = timing_gates[(i + 1) % timing_gate_count];
        longest = std::fmax(longest, std::hypot(a.point[0] - b.point[0], a.point[2] - b.point[2]));
    }
    EXPECT_LT(longest, 250.0f);
    ASSERT_NE(line_slots, nullptr);

    // Statues with shapes, in the collision grid; tinted and plain billboards; flaggers.
    int bales = 0, towers = 0;
    for (int i = first_file_statue; i < statues.count; ++i) {
        const Statue* s = statue_at(i);
        EXPECT_NE(s->model, nullptr) << i;
        EXPECT_NE(s->shape, nullptr) << i;
        bales += strstr(s->model_name, "bale") != nullptr;
        towers += strstr(s->model_name, "tower") != nullptr;
    }
    EXPECT_GE(bales, 20);
    EXPECT_EQ(towers, 1);
    int entered = 0;
    for (int c = 0; c < STATUE_GRID_CELLS; ++c)
        entered += statue_grid[c].count;
    EXPECT_GE(entered, statues.count);
    int tinted = 0, plain = 0;
    for (int i = first_file_billboard; i < billboards.count; ++i) {
        const Billboard* b = billboard_at(i);
        EXPECT_NE(b->texture, 0u);
        (b->tint[0] == 255 && b->tint[1] == 255 && b->tint[2] == 255 ? plain : tinted)++;
    }
    EXPECT_GT(tinted, 10);
    EXPECT_GT(plain, 10);
    EXPECT_GE(start_flagger.billboard, ROOST_SPRITES);
    EXPECT_GE(lap_flagger.billboard, ROOST_SPRITES);
    for (unsigned b : start_flagger.boards)
        EXPECT_NE(b, 0u);
    EXPECT_GE(track_flaggers.count, 3);

    // The light: skies, fog, one sun flare, and the map.
    for (unsigned s : sky_textures)
        EXPECT_NE(s, 0u);
    EXPECT_NE(sky_env_texture, 0u);
    EXPECT_GT(fog_density, 0.0f);
    ASSERT_EQ(lens_flares.count, 1);
    const LensFlare* flare = static_cast<const LensFlare*>(lens_flares.data);
    EXPECT_EQ(flare->kind, LENS_FLARE_VECTOR);
    EXPECT_GE(flare->element_count, 3);
    EXPECT_NE(flare->textures[0], 0u);
    // The sun flare shines from where the sun lights the ground.
    const float* sun = scene_lighting.sun_vector;
    const float along = flare->position[0] * sun[0] + flare->position[1] * sun[1] + flare->position[2] * sun[2];
    EXPECT_NEAR(along / std::sqrt(flare->position[0] * flare->position[0] + flare->position[1] * flare->position[1] +
                                  flare->position[2] * flare->position[2]),
                1.0f, 1e-5f);
    EXPECT_NE(track_map_texture, 0u);
    // The heads-up map puts a rider at (x, z) / size with z running down the picture, its
    // first row on top: every timing gate stands on the drawn lap.
    uint8_t* map = nullptr;
    int map_w = 0, map_h = 0;
    ASSERT_EQ(image_read_rgba("@millbrook/map.png", &map, &map_w, &map_h), 1);
    for (int i = 0; i < timing_gate_count; ++i) {
        const float* p = timing_gates[i].point;
        const int col = (int)(p[0] / terrain->size * map_w), row = (int)(p[2] / terrain->size * map_h);
        ASSERT_TRUE(col >= 0 && col < map_w && row >= 0 && row < map_h) << i;
        EXPECT_GT((int)map[(row * map_w + col) * 4 + 3], 128) << "gate " << i << " off the map's lap";
    }
    free(map);
    track_free();

    // The bike table's shapes.
    for (const char* name : { "@generic_frame.shp", "@generic_fork_upper.shp", "@generic_fork_lower.shp",
                              "@generic_swingarm.shp", "@front_wheel.shp", "@rear_wheel.shp",
                              "@generic_rider.shp" }) {
        const Shape* s = shape_load(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GT(s->sphere_count, 0) << name;
        EXPECT_LT(s->bounding_radius, 2.5f) << name;
    }
    current_track = nullptr;
}
