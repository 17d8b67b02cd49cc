// The default track's ground as mkdata writes it, loaded by the game's own loader (its
// textures are not part of this data folder) and checked against the circuit's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/data_folders.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "tools/common/track_ground.h"

namespace {

struct Millbrook : ::testing::Test {
    static TrackGround g;
    static Terrain t;
    static void SetUpTestSuite()
    {
        g = track_ground_millbrook();
        TestDataFolders f = test_data_folders_fresh();
        test_write_track_files(f.game + "/millbrook", track_ground_files(g, 0));
        ASSERT_EQ(terrain_load(&t, "@millbrook"), 1);
    }
    static void TearDownTestSuite() { terrain_free(&t); }

    // Height on the line at s (ft from the start line), offset feet to the rider's right.
    static float height(float s, float offset = 0.0f)
    {
        const TrackLinePoint& p = g.line[(size_t)std::fmod(s + 10 * (float)g.line.size(), (float)g.line.size())];
        return terrain_height_at(&t, p.x - p.tz * offset, p.z + p.tx * offset);
    }
    static const TrackFeature& feature(const char* kind)
    {
        for (const TrackFeature& f : g.features)
            if (f.kind == kind)
                return f;
        static TrackFeature none{ "", 0, 0 };
        ADD_FAILURE() << "no " << kind;
        return none;
    }
};
TrackGround Millbrook::g;
Terrain Millbrook::t;

} // namespace

// One test per process start: every test case here regenerates the whole circuit.
TEST_F(Millbrook, LayoutHasTheCircuitsFeatures)
{
    {
        SCOPED_TRACE("grid");
        EXPECT_GE(t.level, 8);
        EXPECT_GE(t.samples, 513);
        EXPECT_LE(t.spacing, 2.0f);
        EXPECT_EQ(t.tile_count, 16);
        EXPECT_EQ(t.lost_decals.count, 4); // start line and braking marks, textures elsewhere
        EXPECT_GT(g.line.size(), 2000u);
    }
    {
        SCOPED_TRACE("tiles");
        int on = 0, off = 0, checked = 0;
        for (size_t i = 0; i < g.line.size(); i += 10, ++checked) {
            const TrackLinePoint& p = g.line[i];
            on += t.tile_map[terrain_tile_at(&t, p.x, p.z)] == 1;
            const float side = g.half_width + 20.0f;
            off += t.tile_map[terrain_tile_at(&t, p.x - p.tz * side, p.z + p.tx * side)] == 0;
        }
        EXPECT_EQ(on, checked);
        EXPECT_GT(off, checked * 9 / 10);
        std::set<int> kinds;
        for (int i = 0; i < (1 << t.level) * (1 << t.level); ++i)
            kinds.insert(t.tile_map[i]);
        // Grass, dirt and the corner transitions (a track wider than a tile never needs the two
        // with opposite corners alone).
        EXPECT_GE(kinds.size(), 14u);
    }
    {
        SCOPED_TRACE("start straight and double");
        const TrackFeature& d = feature("double");
        ASSERT_GT(d.s, 250.0f);
        for (float s = 0; s < d.s - 20.0f; s += 1.0f)
            ASSERT_LT(std::fabs(height(s + 1.0f) - height(s)), 0.1f) << "straight at " << s;
        ASSERT_LT(std::fabs(g.line[(size_t)d.s].curvature), 0.002f); // still straight
        // Heights above the line joining the ground before and after the jump: the straight
        // runs gently downhill.
        const float before = height(d.s - 3.0f), after = height(d.s + d.length + 3.0f);
        auto above = [&](float s) {
            return height(s) - (before + (after - before) * (s - d.s + 3.0f) / (d.length + 6.0f));
        };
        float take_off = -1e9f, gap = 1e9f, landing = -1e9f;
        for (float s = d.s; s < d.s + 34; s += 1.0f)
            take_off = std::fmax(take_off, above(s));
        for (float s = d.s + 40; s < d.s + 66; s += 1.0f)
            gap = std::fmin(gap, above(s));
        for (float s = d.s + 70; s < d.s + 90; s += 1.0f)
            landing = std::fmax(landing, above(s));
        const float base = 0.0f;
        EXPECT_GT(take_off - base, 4.0f);
        EXPECT_LT(gap - base, 1.0f);
        EXPECT_GT(landing - base, 4.0f);
    }
    {
        SCOPED_TRACE("tabletop and whoops");
        const TrackFeature& tt = feature("tabletop");
        const float base = 0.5f * (height(tt.s - 3.0f) + height(tt.s + tt.length + 3.0f));
        const float top = height(tt.s + 50.0f);
        EXPECT_GT(top - base, 3.5f);
        for (float s = tt.s + 30; s < tt.s + 70; s += 2.0f)
            EXPECT_LT(std::fabs(height(s) - top), 0.8f) << s;

        const TrackFeature& w = feature("whoops");
        int peaks = 0;
        for (float s = w.s + 1; s < w.s + w.length - 1; s += 1.0f)
            if (height(s) > height(s - 1) && height(s) >= height(s + 1) &&
                height(s) - std::fmin(height(s - 7), height(s + 7)) > 0.8f)
                ++peaks;
        EXPECT_GE(peaks, 7);
    }
    {
        SCOPED_TRACE("berms");
        int left = 0, right = 0;
        for (const TrackFeature& f : g.features) {
            if (f.kind != "left berm" && f.kind != "right berm")
                continue;
            const float mid = f.s + f.length / 2;
            const float edge = g.half_width - 1.0f;
            // A right turn's outside is on the rider's left, and the other way round.
            const float rise = f.kind == "right berm" ? height(mid, -edge) - height(mid, edge)
                                                      : height(mid, edge) - height(mid, -edge);
            if (f.length > 30 && rise > 2.0f)
                ++(f.kind == "left berm" ? left : right);
        }
        EXPECT_GE(left, 1);
        EXPECT_GE(right, 1);
    }
}

TEST_F(Millbrook, ShadingIsTheGroundsOwnLight)
{
    const SceneLighting saved = scene_lighting;
    for (int i = 0; i < 3; ++i) {
        scene_lighting.sun_vector[i] = g.sun[i];
        scene_lighting.sun_color[i] = g.sun_color[i];
        scene_lighting.ambient[i] = g.ambient[i];
    }
    int exact = 0, total = 0, shadowed = 0;
    for (int iz = 0; iz < t.samples; iz += 3)
        for (int ix = 0; ix < t.samples; ix += 3) {
            uint8_t rgb[3];
            terrain_shading_sample(&t, ix, iz, rgb);
            const uint8_t* s = t.shading + 3 * (ix + t.samples * iz);
            for (int c = 0; c < 3; ++c) {
                ++total;
                exact += s[c] == rgb[c];
                // The stored heights are 16-bit samples of the generated ones.
                ASSERT_LE(std::abs((int)s[c] - (int)rgb[c]), 2) << ix << "," << iz;
            }
        }
    for (int i = 0; i < t.samples * t.samples; ++i)
        shadowed += t.shadows[i] > 128;
    scene_lighting = saved;
    EXPECT_GT(exact, total * 95 / 100);
    EXPECT_GT(shadowed, 10); // the jumps' steep backs cast shadows in the low sun
}
