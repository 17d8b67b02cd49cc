/*
 * Checks the text files that put gates, flaggers, billboards, statues and lights on a track. Tests
 * write small files into the test data folder, run a loader on them and read the global tables it
 * fills; several then save, compare the written text and load it again. The loaders share those
 * globals and the terrain, so the fixture builds a ground and empty lists first and frees them all
 * afterwards. The ground is a plain slope, which lets heights and leanings be worked out by hand.
 * The last tests cover names that lead out of the data folders, numbers beyond float range and
 * saves that cannot be completed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/shape.h"
#include "engine/texture.h"
#include "sim/racing_line.h"
#include "sim/statue_grid.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/flaggers.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"
#include "tools/common/terrain_fixture.h"

namespace {

const double PI = 3.14159265358979323846;

std::string user_file(const std::string& name)
{
    // Saves go to a subfolder named after current_track, so with this fixture the names passed in
    // begin with "objects/".
    return test_env_read_file(test_env_user_folder() + "/" + name);
}

// The newest lines of the message ring since mark, joined.
std::string messages_since(int mark)
{
    std::string all;
    // The mark must be a message_next value taken before the call under test. The walk wraps with
    // the ring and ends at the next free line; with MESSAGE_LINES or more new messages the older
    // ones are lost.
    for (int i = mark; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES)
        all += message_ring.message_lines[i];
    return all;
}

// A 128 ft ground that rises 0.5 ft per ft toward +x, and empty object lists.
struct ObjectsTest : GlTest {
    void SetUp() override
    {
        GlTest::SetUp();
        // 65 samples 2 ft apart span 128 ft, and sample ix is ix ft high, so the ground at x is x
        // / 2: at x = 50 it is 25 ft.
        terrain_fixture_build(terrain, 65, 2.0f, [](int ix, int) { return 1.0f * (float)ix; });
        track_objects_init();
        statue_grid_init();
        // The save functions take their folder from this name and fail without it.
        current_track = "objects";
        // The starting gates stand as statues with this image and shape, so both must exist before
        // a file with a startinggate list is loaded.
        test_game_file("startgate.ppm", test_ppm_4x4(200, 200, 200));
        test_game_file("startgate.shp", "1\n0 1 0 1.5 0.5 5000 100\n");
    }
    void TearDown() override
    {
        gates_free();
        racing_line_tables_free();
        flaggers_free();
        statue_grid_free();
        track_objects_free();
        terrain_free(terrain);
        // Cleared so that no later test saves into this track's folder by accident.
        current_track = nullptr;
        GlTest::TearDown();
    }
    static void load_gates(const std::string& name, const std::string& text)
    {
        test_game_file(name, text);
        gates_load(("@" + name).c_str(), nullptr);
        // Must follow gates_load, which counts the segments that size the tables. With no timing
        // both counts are 0 and line_slots stays null.
        racing_line_tables_alloc(first_lap_segments + lap_segments); // as the track loader does
    }
};

} // namespace

TEST_F(ObjectsTest, TimingFileTable)
{
    // A lap list entry of 100000 or more is an untimed gate, stored as UNTIMED_GATE plus its
    // index. Indices are clamped to the gates present: with ten gates 100015 becomes UNTIMED_GATE
    // + 9, -2 becomes 0 and 12 becomes 9. Segments count the timed entries alone, so that first
    // lap has 4 gates but 2 segments. Without a timed entry in the later lap there is no timing at
    // all, though start gates stay. 1e39 exceeds the float range and reads as infinite, which ends
    // the list it stands in.
    struct Case {
        const char* what;
        const char* text;
        int start_gates, gates, first, later, first_segments, later_segments;
        int list[6];
    } cases[] = {
        { "lists with untimed and out-of-range entries",
          "checkpoints:\n"
          "5 [0 0 0] [1 0 0]\n5 [1 0 0] [1 0 0]\n5 [2 0 0] [1 0 0]\n5 [3 0 0] [1 0 0]\n5 [4 0 0] [1 0 0]\n"
          "5 [5 0 0] [1 0 0]\n5 [6 0 0] [1 0 0]\n5 [7 0 0] [1 0 0]\n5 [8 0 0] [1 0 0]\n5 [9 0 0] [1 0 0]\n"
          "firstlap:\n100003 100015 -2 12\nnormallap:\n1 2\n",
          0, 10, 4, 2, 2, 2, { UNTIMED_GATE + 3, UNTIMED_GATE + 9, 0, 9, 1, 2 } },
        { "an untimed entry in the later lap",
          "checkpoints: 5 [0 0 0] [1 0 0] 5 [1 0 0] [1 0 0] 5 [2 0 0] [1 0 0]\n"
          "firstlap: 0 1 2 normallap: 100000 1 2\n",
          0, 3, 3, 3, 3, 2, { 0, 1, 2, UNTIMED_GATE, 1, 2 } },
        { "no later lap: no timing",
          "startinggate: [1 0 1] 0 [5 0 1] 0\ncheckpoints: 5 [0 0 0] [1 0 0]\nfirstlap: 0\n",
          2, 0, 0, 0, 0, 0, {} },
        { "only untimed later entries: no timing",
          "checkpoints: 5 [0 0 0] [1 0 0]\nfirstlap: 0\nnormallap: 100000\n", 0, 0, 0, 0, 0, 0, {} },
        { "no checkpoints keyword", "startinggate: [1 0 1] 0\nfirstlap: 0\n", 1, 0, 0, 0, 0, 0, {} },
        { "empty file", "", 0, 0, 0, 0, 0, 0, {} },
        { "an infinite angle ends the start gates",
          "startinggate: [1 0 1] 0 [5 0 1] 1e39 [9 0 1] 0\ncheckpoints: 5 [0 0 0] [1 0 0]\n"
          "firstlap: 0\nnormallap: 0\n",
          1, 0, 0, 0, 0, 0, {} },
        { "an infinite radius ends the checkpoints",
          "checkpoints: 5 [0 0 0] [1 0 0] 1e39 [1 0 0] [1 0 0]\nfirstlap: 1\nnormallap: 1\n",
          0, 1, 1, 1, 1, 1, { 0, 0 } },
        { "one segment, then seven",
          "checkpoints: 5 [0 0 0] [1 0 0] 5 [1 0 0] [1 0 0]\nfirstlap: 100000 1\nnormallap: 0 1 0 1 0 1 0\n",
          0, 2, 2, 7, 1, 7, { UNTIMED_GATE, 1, 0, 1, 0, 1 } },
    };
    // Gives each case its own file name, so no case reads another's text.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_gates("gates" + std::to_string(serial++), c.text);
        EXPECT_EQ(start_gate_count, c.start_gates);
        EXPECT_EQ(timing_gate_count, c.gates);
        EXPECT_EQ(first_lap_gates, c.first);
        EXPECT_EQ(lap_gates, c.later);
        EXPECT_EQ(first_lap_segments, c.first_segments);
        EXPECT_EQ(lap_segments, c.later_segments);
        // One array holds both laps, the first lap's entries followed by the later lap's. The last
        // case has 2 + 7 entries, of which the six in the table are compared.
        for (int i = 0; i < 6 && i < c.first + c.later; ++i)
            EXPECT_EQ(lap_gate_list[i], c.list[i]) << i;
        if (c.gates) {
            ASSERT_NE(line_slots, nullptr);
            // Looks at the last element of each table, which shows that the tables were filled to
            // their full length: LINE_SLOTS_PER_SEGMENT slots and 3 chain entries per segment. An
            // unused slot has no samples and a time_b of 1000000.
            const int slots = (c.first_segments + c.later_segments) * LINE_SLOTS_PER_SEGMENT;
            EXPECT_EQ(line_slots[slots - 1].time_b, 1000000);
            EXPECT_EQ(line_slots[slots - 1].sample_count, 0);
            EXPECT_EQ(line_chain[(c.first_segments + c.later_segments) * 3 - 1], 0);
        } else {
            EXPECT_EQ(line_slots, nullptr);
            EXPECT_EQ(lap_gate_list, nullptr);
        }
    }
    // Nothing of a track with start gates survives into one without.
    load_gates("gates_none", "checkpoints: 5 [0 0 0] [1 0 0]\n");
    EXPECT_EQ(start_gate_count, 0);
    // -1 marks a start gate place without a statue.
    EXPECT_EQ(start_gate_statues[0], -1);
}

TEST_F(ObjectsTest, StartGatesWrapTheirAnglesAndStandTheirFlaps)
{
    load_gates("gates_start", "startinggate:\n[20 0.5 30] 4.0\n[30 0 30] -4.0\n[40 0 30] 1.0\n"
                              "checkpoints:\n3 [10 2 10] [0 0 1]\n4.5 [20 2 20] [1 0 0]\n"
                              "firstlap: 0 100001 1\nnormallap: 1 0\n");
    ASSERT_EQ(start_gate_count, 3);
    // Angles are brought within half a turn of 0: 4.0 becomes 4 - 6.283185 = -2.283185 and -4.0
    // becomes 2.283185, while 1.0 already fits.
    EXPECT_NEAR(start_gate_angles[0], 4.0 - 2 * PI, 1e-5);
    EXPECT_NEAR(start_gate_angles[1], -4.0 + 2 * PI, 1e-5);
    EXPECT_FLOAT_EQ(start_gate_angles[2], 1.0f);
    const Statue* flap = statue_at(start_gate_statues[0]);
    const float a = start_gate_angles[0];
    // The flap stands 3 ft behind the gate against its heading. With an angle of -2.283 that is x
    // = 20 + 2.27 = 22.27 and z = 30 + 1.96 = 31.96. Its height comes from the ground at that
    // point, not at the gate: 11.135 + 0.5 = 11.635.
    EXPECT_NEAR(flap->x, 20 - 3 * std::sin(a), 1e-4);
    EXPECT_NEAR(flap->z, 30 - 3 * std::cos(a), 1e-4);
    EXPECT_NEAR(flap->y, terrain_height_at(terrain, flap->x, flap->z) + 0.5f, 1e-4);
    EXPECT_NE(flap->shape, nullptr);
    EXPECT_NE(flap->texture, 0u);
    EXPECT_EQ(timing_gate_count, 2);

    // Written back and read again: the same gates and lists.
    ASSERT_EQ(gates_save(), 1);
    const std::string saved = user_file("objects/timing_gates");
    // rfind with position 0 finds the text only at the very start. The height is written as the
    // 0.5 above the ground, not as the absolute height, and the angle in its wrapped form.
    EXPECT_EQ(saved.rfind("startinggate:\n[20.000000 0.500000 30.000000] -2.283185\n", 0), 0u) << saved;
    // Copied before gates_free, since the comparison comes after the tables have been released and
    // filled again.
    const float radius = timing_gates[1].radius;
    const int list[5] = { lap_gate_list[0], lap_gate_list[1], lap_gate_list[2], lap_gate_list[3], lap_gate_list[4] };
    gates_free();
    // The flaps are statues in the object lists, so those lists are emptied too; otherwise the
    // second load would add its flaps to the old ones.
    track_objects_free();
    track_objects_init();
    // The save went to the user folder, so this load also shows that an "@" name is looked up
    // there and not only among the game files.
    gates_load("@objects/timing_gates", nullptr);
    EXPECT_EQ(start_gate_count, 3);
    EXPECT_NEAR(start_gate_angles[0], 4.0 - 2 * PI, 1e-5);
    ASSERT_EQ(timing_gate_count, 2);
    EXPECT_FLOAT_EQ(timing_gates[1].radius, radius);
    EXPECT_FLOAT_EQ(timing_gates[1].point[2], 20.0f);
    EXPECT_FLOAT_EQ(timing_gates[0].direction[2], 1.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lap_gate_list[i], list[i]);
}

TEST_F(ObjectsTest, FlaggersClampGatesAndStopAtAMissingBoard)
{
    // Twelve checkpoints, so the highest gate index that a flagger may watch is 11.
    std::string gates = "checkpoints:\n";
    for (int i = 0; i < 12; ++i)
        gates += "5 [" + std::to_string(i) + " 0 0] [1 0 0]\n";
    load_gates("gates_flag", gates + "firstlap: 0\nnormallap: 1\n");
    ASSERT_EQ(timing_gate_count, 12);
    for (const char* n : { "fs0.ppm", "fs1.ppm", "fs2.ppm", "fs3.ppm", "fs4.ppm", "fl.ppm", "ft.ppm", "fw.ppm" })
        test_game_file(n, test_ppm_4x4(10, 20, 30));
    // The first entry is the start flagger, with two points to walk between, a walk time and five
    // boards. The second is the lap flagger with four boards. Those after it are track flaggers,
    // with four gate indices and two boards; the last of them has only one.
    test_game_file("flaggers1", "[10 0 10] [20 0 10] 6 0.5 2.5 @fs0.ppm @fs1.ppm @fs2.ppm @fs3.ppm @fs4.ppm\n"
                           "[30 0 40] 5 0.5 @fl.ppm @fl.ppm @fl.ppm @fl.ppm\n"
                           "[50 1 50] 5 0.5 300 -5 3 -1 @ft.ppm @fw.ppm\n"
                           "[60 0 60] 5 0.5 1 2 3 4 @ft.ppm\n");
    // Takes billboard index 0, so the flaggers' billboards begin at 1 and an index counted from
    // the start of the file would be caught.
    billboards_add(0, 0, 0, 1, 1, nullptr);
    flaggers_load("@flaggers1");
    ASSERT_EQ(start_flagger.billboard, 1);
    EXPECT_FLOAT_EQ(start_flagger.walk_time, 2.5f);
    EXPECT_FLOAT_EQ(start_flagger.b[0], 20.0f);
    EXPECT_STREQ(texture_name(start_flagger.boards[4]), "@fs4.ppm");
    EXPECT_EQ(billboard_at(1)->texture, start_flagger.boards[0]);
    EXPECT_EQ(lap_flagger.billboard, 2);
    ASSERT_EQ(track_flaggers.count, 1);
    const Flagger* f = static_cast<const Flagger*>(track_flaggers.data);
    // 300 is cut to 11, the last gate. Negative indices become -1, which stands for no gate, and 3
    // is kept.
    EXPECT_EQ(f->gates[0], 11);
    EXPECT_EQ(f->gates[1], -1);
    EXPECT_EQ(f->gates[2], 3);
    EXPECT_EQ(f->gates[3], -1);
    EXPECT_STREQ(texture_name(f->warning_texture), "@fw.ppm");
    EXPECT_FLOAT_EQ(billboard_at(3)->y, terrain_height_at(terrain, 50, 50) + 1.0f);
    // The last flagger lacks its warning board: its billboard stands without a flagger.
    EXPECT_EQ(billboards.count, 5);

    // With no timing every gate index is -1; a missing file leaves everything empty.
    gates_free();
    // A load replaces what the one before it left. The entry 300, cut to 11 before, is -1 now
    // because no gates remain to clamp it to.
    flaggers_load("@flaggers1");
    EXPECT_EQ(static_cast<const Flagger*>(track_flaggers.data)->gates[0], -1);
    flaggers_load("@no_such_flaggers");
    EXPECT_EQ(start_flagger.billboard, -1);
    EXPECT_FLOAT_EQ(start_flagger.walk_time, 1.0f);
    EXPECT_EQ(track_flaggers.count, 0);
}

TEST_F(ObjectsTest, BillboardTintsAndNamesSurviveASave)
{
    test_game_file("tree.ppm", test_ppm_4x4(0, 90, 0));
    // Covers a tint, a plain name, a missing image, a tint with bad hex digits and a line that
    // breaks off; the good line after the broken one must not load.
    test_game_file("billboards1", "[10 2 20] 12 0.5 #ff8000#@tree.ppm\n"
                             "[11 0 21] 10 0.4 @tree.ppm\n"
                             "[12 0 22] 10 0.4 @missing_tree.ppm\n"
                             "[13 0 23] 10 0.4 #zz8000#@tree.ppm\n"
                             "[14 0 24] 10 broken\n[15 0 25] 1 1 @tree.ppm\n");
    billboards_load("@billboards1");
    ASSERT_EQ(billboards.count, 4); // the broken line ends the file
    const Billboard* tinted = billboard_at(0);
    // The digits between the # signs are read as hex pairs: ff is 255, 80 is 128 and 00 is 0.
    // Alpha is 255, as the tint gives none.
    EXPECT_EQ(tinted->tint[0], 255);
    EXPECT_EQ(tinted->tint[1], 128);
    EXPECT_EQ(tinted->tint[2], 0);
    EXPECT_EQ(tinted->tint[3], 255);
    EXPECT_STREQ(texture_name(tinted->texture), "@tree.ppm");
    // The file's y is a height above the ground: 10 / 2 + 2 = 7.
    EXPECT_FLOAT_EQ(tinted->y, terrain_height_at(terrain, 10, 20) + 2.0f);
    // A missing image leaves the billboard in place with texture 0, and its name is kept, so the
    // save below can write it back.
    EXPECT_EQ(billboard_at(2)->texture, 0u);
    EXPECT_EQ(billboard_at(3)->tint[1], 255); // not a tint: the whole text is the name
    // billboard_order holds two entries per billboard, so 4 give 8.
    EXPECT_EQ(billboard_order.count, 8);

    ASSERT_EQ(billboards_save(), 1);
    // The save writes offsets above the ground and the names as they were read, tint included.
    // Writing absolute heights would lift each billboard further at every load and save.
    EXPECT_EQ(user_file("objects/billboards"),
              "[10.000000 2.000000 20.000000] 12.000000 0.500000 #ff8000#@tree.ppm\n"
              "[11.000000 0.000000 21.000000] 10.000000 0.400000 @tree.ppm\n"
              "[12.000000 0.000000 22.000000] 10.000000 0.400000 @missing_tree.ppm\n"
              "[13.000000 0.000000 23.000000] 10.000000 0.400000 #zz8000#@tree.ppm\n");
    // Entries before the file's first (roost sprites, flaggers) are not written.
    first_file_billboard = 3;
    // With the first file entry at index 3 only the fourth billboard is written, and it replaces
    // the whole earlier file.
    ASSERT_EQ(billboards_save(), 1);
    EXPECT_EQ(user_file("objects/billboards"),
              "[13.000000 0.000000 23.000000] 10.000000 0.400000 #zz8000#@tree.ppm\n");
}

TEST_F(ObjectsTest, StatueAngleCodesAndSaving)
{
    test_game_file("bale.ppm", test_ppm_4x4(220, 200, 100));
    test_game_file("bale.shp", "2\n0 1 0 1.5 0.5 5000 100\n0 1 -2 1.5 0.5 5000 100\n");
    const int mark = message_ring.message_next;
    // The angle field also chooses how a statue stands: 4 gives one with a face_size, -7 one that
    // is upright and turned by that angle, and 1 one that leans with the ground. "null" stands for
    // no shape.
    test_game_file("statues1", "[40 0 40] 4 @nomodel.hv @bale.ppm null\n"
                          "[50 1 50] -7 @nomodel.hv @bale.ppm @bale.shp\n"
                          "[60 0 60] 1 @nomodel.hv @bale.ppm @missing.shp\n"
                          "[70 0 70] 0 @nomodel.hv @nobale.ppm ../../secret.shp\n");
    statues_load("@statues1", nullptr);
    ASSERT_EQ(statues.count, 4);
    const Statue* facing = statue_at(0);
    EXPECT_FLOAT_EQ(facing->face_size, 16.0f);
    // A statue with a face_size keeps an unrotated orientation, so neither the angle code nor the
    // slope enters it.
    EXPECT_FLOAT_EQ(facing->orientation[0][0], 1.0f);
    EXPECT_FLOAT_EQ(facing->orientation[1][2], 0.0f);
    EXPECT_EQ(facing->shape, nullptr);
    const Statue* upright = statue_at(1);
    EXPECT_FLOAT_EQ(upright->face_size, 0.0f);
    // The second column of the matrix is the statue's up axis, so [1][1] is the part of it that
    // points straight up.
    EXPECT_NEAR(upright->orientation[1][1], 1.0f, 1e-6); // up axis straight up on the slope
    EXPECT_NEAR(upright->orientation[0][0], std::cos(-7.0f), 1e-5);
    EXPECT_FLOAT_EQ(upright->y, terrain_height_at(terrain, 50, 50) + 1.0f);
    ASSERT_NE(upright->shape, nullptr);
    EXPECT_NE(upright->shape->template_shape, nullptr);
    const Statue* leaning = statue_at(2);
    // The slope's normal is (-0.5, 1, 0) scaled to length one, about (-0.447, 0.894, 0). That
    // makes [1][1] about 0.894 and [0][1] negative.
    EXPECT_LT(leaning->orientation[1][1], 0.95f); // leans with the 1-in-2 slope
    EXPECT_LT(leaning->orientation[0][1], 0.0f);  // its up axis tips toward -x, downhill
    EXPECT_EQ(leaning->shape, nullptr);
    const std::string said = messages_since(mark);
    // A missing shape file costs a warning but not the statue, which stays with a null shape.
    EXPECT_NE(said.find("Warning: missing shape file @missing.shp"), std::string::npos) << said;
    EXPECT_EQ(statue_at(3)->shape, nullptr); // an unsafe name is never opened

    // Sums over all cells with at least 1 and not exactly 1, because one statue may be entered in
    // more than one cell.
    statue_grid_rebuild();
    int entered = 0;
    for (int c = 0; c < STATUE_GRID_CELLS; ++c)
        entered += statue_grid[c].count;
    EXPECT_GE(entered, 1); // only the statue with a shape

    ASSERT_EQ(statues_save(), 1);
    // The raw angle codes, the heights above ground and even the names that did not load are
    // written back unchanged, so a save loses nothing the loader could not use.
    EXPECT_EQ(user_file("objects/statues"),
              "[40.000000 0.000000 40.000000] 4.000000 @nomodel.hv @bale.ppm null\n"
              "[50.000000 1.000000 50.000000] -7.000000 @nomodel.hv @bale.ppm @bale.shp\n"
              "[60.000000 0.000000 60.000000] 1.000000 @nomodel.hv @bale.ppm @missing.shp\n"
              "[70.000000 0.000000 70.000000] 0.000000 @nomodel.hv @nobale.ppm ../../secret.shp\n");
}

TEST_F(ObjectsTest, CompanionTexturesAreSearchedInOrder)
{
    // Each case uses names of its own, since the images written for one remain for the next. The
    // first file listed must win over the second: png over ppm, and a "-repeat" companion over a
    // plain one for a "-repeat" texture, but the other way round for a plain texture. The fourth
    // case has a companion under the model's name only, and the fifth has none.
    struct Case {
        const char* texture;
        const char* model;
        const char* files[3];
        const char* normal; // expected, null for none
    } cases[] = {
        { "@va-repeat.png", "@vm1.hv", { "va_norm-repeat.png", "va_norm-repeat.ppm", nullptr }, "@va_norm-repeat.png" },
        { "@vb-repeat.ppm", "@vm2.hv", { "vb_norm-repeat.ppm", "vb_norm.ppm", nullptr }, "@vb_norm-repeat.ppm" },
        { "@vc.png", "@vm3.hv", { "vc_norm.ppm", "vc_norm-repeat.png", nullptr }, "@vc_norm.ppm" },
        { "@vd.png", "@vm4.hv", { "vm4_norm.png", "vm4_norm.ppm", nullptr }, "@vm4_norm.png" },
        { "@ve.png", "@vm5.hv", { nullptr }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        for (const char* f : c.files)
            if (f)
                test_game_file(f, test_ppm_4x4(128, 128, 255));
        const int i = statues_add(10, 0, 10, 0, c.model, c.texture, nullptr);
        ASSERT_GE(i, 0);
        const unsigned normal = statue_at(i)->normal_map;
        if (c.normal)
            EXPECT_STREQ(texture_name(normal), c.normal);
        else
            EXPECT_EQ(normal, 0u);
        // No case writes a "_spec" image, so a normal map must not be taken for a specular map.
        EXPECT_EQ(statue_at(i)->specular_map, 0u);
    }
    // After a load nothing is remembered: a statue added later (the editor's) searches
    // again, here finding a companion that appeared in the data folder meanwhile.
    test_game_file("vg_statues", "[10 0 10] 0 @vm7.hv @vg.png null\n");
    statues_load("@vg_statues", nullptr);
    EXPECT_EQ(statue_at(statues.count - 1)->normal_map, 0u);
    // The search before the image exists must fail here as well, so the success after it shows
    // that a miss is not remembered between calls.
    EXPECT_EQ(statue_at(statues_add(10, 0, 10, 0, "@vm7.hv", "@vg.png", nullptr))->normal_map, 0u);
    test_game_file("vg_norm.png", test_ppm_4x4(128, 128, 255));
    EXPECT_STREQ(texture_name(statue_at(statues_add(10, 0, 10, 0, "@vm7.hv", "@vg.png", nullptr))->normal_map),
                 "@vg_norm.png");
    test_game_file("vf_spec.png", test_ppm_4x4(50, 50, 50));
    const int i = statues_add(10, 0, 10, 0, "@vm6.hv", "@vf.png", nullptr);
    EXPECT_STREQ(texture_name(statue_at(i)->specular_map), "@vf_spec.png");
    // "@vf.png" does not end in ".ppm", so there is no ending to replace and the result is 0, even
    // though vf_spec.png exists.
    EXPECT_EQ(statues_load_variant_texture("@vf.png", ".ppm", "_spec.png"), 0u);
}

TEST_F(ObjectsTest, LightingFile)
{
    test_game_file("sky-n.ppm", test_ppm_4x4(100, 150, 250));
    test_game_file("flare.ppm", test_ppm_4x4(255, 255, 200));
    test_game_file("fsky.ppm", test_ppm_4x4(1, 2, 3));
    // Mixes line endings, leading spaces, a tab and a blank line, which the reader has to accept.
    // The NaN sits in the ambient colour's third number.
    std::string text = "sun_vector [ 0 3 4 ]\r\n"
                       "  sun_color\t[ 0.9 0.8 0.7 ]\r\n"
                       "\n"
                       "ambient [ 0.3 0.3 nan ]\n"
                       "sky_e @fsky.ppm\r\n"
                       "fog [ 0.5 0.6 0.7 ] 0.002\n";
    // Nine elements for a flare that holds eight. Elements gather until a flare_vector or
    // flare_point line completes the flare, and the next element then starts a new one.
    for (int i = 0; i < 9; ++i)
        text += "flare_element [ " + std::to_string(i) + " 0 ] [ 1 0.5 0.25 ] 2 @flare.ppm\n";
    // The unknown keyword stops the reading, so the black sun_color and the flare_element after it
    // must have no effect.
    text += "flare_vector [ 0 3 4 ]\n"
            "flare_element [ 0.5 0 ] [ 1 1 1 ] 1 @flare.ppm\n"
            "flare_point [ 100 20 100 ]\n"
            "global_ambient [ 0.1 0.1 0.1 ]\n"
            "bogus_keyword 1 2 3\n"
            "sun_color [ 0 0 0 ]\n"
            "flare_element [ 0.5 0 ] [ 1 1 1 ] 1 @flare.ppm\n";
    test_game_file("lighting1", text);
    const int mark = message_ring.message_next;
    lighting_load("@lighting1");
    // The direction is scaled to length one: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    EXPECT_FLOAT_EQ(scene_lighting.sun_vector[1], 0.6f);
    EXPECT_FLOAT_EQ(scene_lighting.sun_vector[2], 0.8f);
    EXPECT_FLOAT_EQ(scene_lighting.sun_color[0], 0.9f); // read before the unknown keyword
    EXPECT_FLOAT_EQ(scene_lighting.ambient[2], 0.5f);   // a NaN keeps the default
    EXPECT_FLOAT_EQ(scene_lighting.global_ambient[0], 0.1f);
    EXPECT_FLOAT_EQ(fog_density, 0.002f);
    EXPECT_FLOAT_EQ(fog_color[1], 0.6f);
    EXPECT_STREQ(texture_name(sky_textures[1]), "@fsky.ppm"); // no CR kept in the name
    // The file names only sky_e, which is index 1. Index 0 falls back to sky-n.ppm, and index 2
    // stays 0 because neither a line nor an image exists for it.
    EXPECT_STREQ(texture_name(sky_textures[0]), "@sky-n.ppm"); // the default sky
    EXPECT_EQ(sky_textures[2], 0u);
    ASSERT_EQ(lens_flares.count, 2);
    const LensFlare* v = static_cast<const LensFlare*>(lens_flares.data);
    EXPECT_EQ(v[0].kind, LENS_FLARE_VECTOR);
    EXPECT_EQ(v[0].element_count, 8); // the ninth element is ignored
    EXPECT_FLOAT_EQ(v[0].offsets[7][0], 7.0f);
    EXPECT_FLOAT_EQ(v[0].colors[7][2], 0.25f);
    // A flare keeps its vector as written, 4 and not 0.8, unlike the sun's.
    EXPECT_FLOAT_EQ(v[0].position[2], 4.0f);
    EXPECT_EQ(v[1].kind, LENS_FLARE_POINT);
    EXPECT_EQ(v[1].element_count, 1);
    EXPECT_FLOAT_EQ(v[1].sizes[1], 1.0f); // unused elements keep their defaults
    EXPECT_NE(messages_since(mark).find("Error reading lighting: Unknown identifier 'bogus_keyword 1 2 3'"),
              std::string::npos);

    // A zero sun keeps the default direction; an unfinished flare is dropped.
    test_game_file("lighting2", "sun_vector [ 0 0 0 ]\nflare_element [ 0 0 ] [ 1 1 1 ] 1 @flare.ppm\n");
    lighting_load("@lighting2");
    // The default points equally along all three axes, so each part is 1 / sqrt(3), about 0.577.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(scene_lighting.sun_vector[i], 1 / std::sqrt(3.0f), 1e-6);
    EXPECT_EQ(lens_flares.count, 0);
    // The density goes back to 0 on each load while the colour is left alone, so a track without a
    // fog line has no fog, whatever colour remains.
    EXPECT_FLOAT_EQ(fog_density, 0.0f);
    EXPECT_FLOAT_EQ(fog_color[1], 0.6f); // kept from the last fog line
    // Flare elements with a number that is not finite are ignored.
    test_game_file("lighting3", "flare_element [ nan 0 ] [ 1 1 1 ] 1 @flare.ppm\n"
                           "flare_element [ 0 0 ] [ 1 1 inf ] 1 @flare.ppm\n"
                           "flare_element [ 0 0 ] [ 1 1 1 ] 1e39 @flare.ppm\n"
                           "flare_element [ 0.5 0 ] [ 1 1 1 ] 2 @flare.ppm\n"
                           "flare_point [ 1 2 3 ]\n");
    lighting_load("@lighting3");
    ASSERT_EQ(lens_flares.count, 1);
    const LensFlare* f = static_cast<const LensFlare*>(lens_flares.data);
    // The three refused elements take no place, so the good one lands in element 0.
    EXPECT_EQ(f->element_count, 1);
    EXPECT_FLOAT_EQ(f->offsets[0][0], 0.5f);
    EXPECT_FLOAT_EQ(f->sizes[0], 2.0f);
    // A missing file: defaults, no skies, the sun left as it stands.
    lighting_load("@no_lighting");
    // sky-n.ppm still exists, but without a lighting file not even the default sky is loaded.
    EXPECT_EQ(sky_textures[0], 0u);
    // The value is 1 here and not the 0.577 seen after lighting2, so the default direction is not
    // scaled to length one when there is no file to read.
    EXPECT_FLOAT_EQ(scene_lighting.sun_vector[0], 1.0f);
}

TEST_F(ObjectsTest, NamesFromTrackFilesStayInsideTheDataFolders)
{
    // A real image outside the data folders, named in every way a track file could.
    const std::string outside = test_env_make_folder("outside") + "/stolen.ppm";
    test_env_write_file(outside, test_ppm_4x4(1, 2, 3));
    test_game_file("inside.ppm", test_ppm_4x4(4, 5, 6));
    // The path is absolute, so putting "@.." before it gives "@../" and a way up out of a data
    // folder. The "!" prefix is tried on both forms because it must not get round the check.
    for (const std::string& name : { outside, "!" + outside, "@.." + outside, "!@.." + outside }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(texture_load_checked(name.c_str()), 0u); // tile, texture-list and decal names
        // The entry is still added when its name is refused: the index is valid and only the
        // texture stays 0.
        const int b = billboards_add(10, 0, 10, 1, 1, name.c_str());
        EXPECT_EQ(billboard_at(b)->texture, 0u);
        // The same name serves as model, texture and shape, so all three loaders are tried.
        const int s = statues_add(10, 0, 10, 0, name.c_str(), name.c_str(), name.c_str());
        EXPECT_EQ(statue_at(s)->texture, 0u);
        EXPECT_EQ(statue_at(s)->model, nullptr);
        EXPECT_EQ(statue_at(s)->shape, nullptr);
    }
    // Shows that good names load with and without "!", so the zeros above come from the names and
    // not from a loader that always fails.
    EXPECT_NE(texture_load_checked("@inside.ppm"), 0u);
    EXPECT_NE(texture_load_checked("!@inside.ppm"), 0u);
}

// An entry with a number beyond float range is refused with a log line, and the entries
// after it load; a save then writes only numbers that read back.
TEST_F(ObjectsTest, EntriesWithNumbersOutOfRangeAreSkipped)
{
    test_game_file("tree.ppm", test_ppm_4x4(0, 90, 0));
    // 1e39 is beyond the largest float, about 3.4e38. It is tried in the position and in a later
    // number, with good lines before and after to show that reading goes on.
    test_game_file("billboards_odd", "[10 0 20] 12 0.5 @tree.ppm\n"
                                     "[1e39 0 21] 10 0.4 @tree.ppm\n"
                                     "[12 0 22] 10 -1e39 @tree.ppm\n"
                                     "[13 0 23] 10 0.4 @tree.ppm\n");
    billboards_load("@billboards_odd");
    ASSERT_EQ(billboards.count, 2);
    // Skipped lines leave no gap: the fourth line of the file becomes index 1.
    EXPECT_FLOAT_EQ(billboard_at(1)->x, 13.0f);
    test_game_file("statues_odd", "[40 0 40] 1e39 @nomodel.hv @tree.ppm null\n"
                                  "[50 0 -1e39] 1 @nomodel.hv @tree.ppm null\n"
                                  "[60 1 60] 1 @nomodel.hv @tree.ppm null\n");
    statues_load("@statues_odd", nullptr);
    ASSERT_EQ(statues.count, 1);
    EXPECT_FLOAT_EQ(statue_at(0)->x, 60.0f);
    // The refusals are looked up in the log file. They count entries from 1 and include the
    // skipped ones, so the second and third lines of the file are billboards 2 and 3.
    const std::string log = test_env_read_file(test_env_log_path());
    for (const char* line : { "@billboards_odd: billboard 2 has a number out of range, skipped",
                              "@billboards_odd: billboard 3 has a number out of range, skipped",
                              "@statues_odd: statue 1 has a number out of range, skipped",
                              "@statues_odd: statue 2 has a number out of range, skipped" })
        EXPECT_NE(log.find(line), std::string::npos) << line;

    ASSERT_EQ(billboards_save(), 1);
    ASSERT_EQ(statues_save(), 1);
    // Empties the lists first, so the counts below come only from the files just saved; nothing in
    // them is refused.
    track_objects_init();
    billboards_load(("@" + std::string(current_track) + "/billboards").c_str());
    statues_load(("@" + std::string(current_track) + "/statues").c_str(), nullptr);
    EXPECT_EQ(billboards.count, 2);
    EXPECT_EQ(statues.count, 1);
}

// A folder named like the temporary file stands in the way: the save fails and the old
// file is left as it was.
TEST_F(ObjectsTest, ASaveBlockedByItsTemporaryNameKeepsTheOldFile)
{
    test_game_file("statues_keep", "[40 0 40] 1 @nomodel.hv @bale.ppm null\n");
    statues_load("@statues_keep", nullptr);
    ASSERT_EQ(statues_save(), 1);
    const std::string before = user_file("objects/statues");
    ASSERT_FALSE(before.empty());
    const std::string blocker = test_env_user_folder() + "/objects/statues.saving";
    // The folder inside makes the blocker non-empty, so it can neither be opened as a file nor
    // simply removed as an empty folder.
    std::filesystem::create_directories(blocker + "/in_the_way");
    // Makes the lists differ from the saved file. Without this change a save that did go through
    // would write the same text and the comparison could not tell.
    statues_add(50, 0, 50, 2, "@nomodel.hv", "@bale.ppm", nullptr);
    EXPECT_EQ(statues_save(), 0);
    EXPECT_EQ(user_file("objects/statues"), before);
    // Removed so that later saves of statues under this track name can work again.
    std::filesystem::remove_all(blocker);
}

TEST_F(ObjectsTest, SavesWithoutATrackFailAndKeepTheOldFile)
{
    load_gates("gates_keep", "checkpoints: 5 [0 0 0] [1 0 0]\nfirstlap: 0\nnormallap: 0\n");
    // A good save first, so there is an old file whose survival can be checked after the failing
    // ones.
    ASSERT_EQ(gates_save(), 1);
    const std::string before = user_file("objects/timing_gates");
    ASSERT_FALSE(before.empty());
    current_track = nullptr;
    const int mark = message_ring.message_next;
    EXPECT_EQ(gates_save(), 0);
    EXPECT_EQ(billboards_save(), 0);
    EXPECT_EQ(statues_save(), 0);
    const std::string said = messages_since(mark);
    // Each of the three saves must report its own failure, by the bare file name, as there is no
    // track folder to put before it.
    for (const char* file : { "timing_gates", "billboards", "statues" })
        EXPECT_NE(said.find(std::string("Can't open '") + file + "'"), std::string::npos) << file;
    EXPECT_EQ(user_file("objects/timing_gates"), before);
}
