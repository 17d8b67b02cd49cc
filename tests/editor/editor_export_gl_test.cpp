/*
 * Runs the track export on a small ground with hand-placed statues and billboards and compares the
 * complete text of the track.pov it leaves in the user folder. The fixture needs a GL context
 * because models and textures are really loaded; it then builds the ground, the empty object lists
 * and the statue grid, and names the current track. Tests add objects through the normal calls and
 * overwrite their coordinates with round numbers, so the expected scene can be spelled out. Mesh
 * text is taken from the model library's own writer instead. The last test counts files to show
 * that a refused track leaves none behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/editor_export.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "sim/statue_grid.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"
#include "tools/common/image_write.h"
#include "tools/common/terrain_fixture.h"

namespace fs = std::filesystem;

namespace {

// A one-triangle model part whose first vertex sits at x.
std::string triangle_model(int x)
{
    const std::string v = std::to_string(x);
    // Only the first vertex depends on x, so models made with 0 and 2 have different mesh text and
    // a scene that swapped them would not match.
    return "HV1\n16 0.5 0.2 0.3 0.4 3 1\n" + v + " 0 0  0 0 1  0 0\n1 0 0  0 0 1  1 0\n0 1 0  0 0 1  0 1\n0 1 2\n";
}

std::string png_4x4()
{
    // Black pixels will do: the scene refers to textures by name and holds none of their pixels.
    const uint8_t pixels[4 * 4 * 3] = {};
    return image_png_bytes(pixels, 4, 4, 3);
}

// The mesh2 block of a model, as the model library writes it.
std::string mesh_text(const Model* model)
{
    const std::string path = test_env_make_folder("mesh") + "/mesh.pov";
    Stream* s = stream_open(path.c_str(), "wb");
    model_write_pov_mesh2(model, s);
    // Closed before reading back, so that buffered output has reached the file.
    stream_close(s);
    return test_env_read_file(path);
}

int track_pov_files()
{
    int n = 0;
    // Searches the whole test root rather than the one expected folder, so a file written to the
    // wrong place inside it is counted too.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(test_env_root()))
        n += e.path().filename() == "track.pov";
    return n;
}

// A 128 ft ground rising from 10 ft to 42 ft toward +x, and empty object lists.
struct ExportTest : GlTest {
    void SetUp() override
    {
        GlTest::SetUp();
        // 65 samples 2 ft apart span 64 * 2 = 128 ft, and the last column is 10 + 0.5 * 64 = 42 ft
        // high. The scene must therefore scale by 128, 32, 128 and lift by 10.
        terrain_fixture_build(terrain, 65, 2.0f, [](int ix, int) { return 10.0f + 0.5f * (float)ix; });
        track_objects_init();
        statue_grid_init();
        current_track = "exported";
    }
    void TearDown() override
    {
        statue_grid_free();
        track_objects_free();
        terrain_free(terrain);
        // The track name is a global, so it is cleared lest a later test export under it.
        current_track = nullptr;
        GlTest::TearDown();
    }
    static std::string exported() { return test_env_read_file(test_env_user_folder() + "/exported/track.pov"); }
    // A statue at a known place, its rows 1..9 so the transposition shows.
    static int statue(float x, const char* model, const char* texture)
    {
        const int i = statues_add(x, 0, 0, 0, model, texture, nullptr);
        Statue* s = statue_at(i);
        // Adding set y from the ground height; these values replace it. All three differ, so
        // swapped axes would show.
        s->x = x;
        s->y = x + 1;
        s->z = x + 2;
        float n = 1;
        for (auto& row : s->orientation)
            for (float& e : row)
                e = n++;
        return i;
    }
    static void billboard(float x, const char* texture)
    {
        Billboard* b = billboard_at(billboards_add(x, 0, 0, 1, 1, texture));
        b->x = x;
        // Halves and quarters are exact in binary, so the six printed decimals are exact as well.
        b->y = x + 0.5f;
        b->z = x + 0.25f;
    }
};

// The scale by -1 and the shift by 1 mirror z inside the unit square (0.25 becomes 0.75) before
// the field is stretched to feet. The height scale is the range 42 - 10, not the highest point.
const char* const ground_of_the_slope =
    "#declare ground = height_field {\n"
    "\tpng \"terrain.png\"\n"
    "\tscale <1, 1, -1>\n"
    "\ttranslate <0, 0, 1>\n"
    "\tscale <128.000000,32.000000,128.000000>\n"
    "\ttranslate <0,10.000000,0>\n"
    "}\n";

} // namespace

TEST_F(ExportTest, SceneDeclaresEachModelOnceAndPlacesEveryObject)
{
    test_game_file("models/3d-tree.hv", triangle_model(0));
    test_game_file("gate.hv", triangle_model(2));
    test_game_file("bark.ppm", test_ppm_4x4(90, 60, 30));
    test_game_file("leaf.png", png_4x4());
    test_game_file("banner.ppm", test_ppm_4x4(200, 0, 0));
    test_game_file("signs/2stroke.png", png_4x4());
    // Names without '@' are paths: x.ppm has the five characters of a ppm name, .ppm only four.
    const std::string plain = test_env_make_folder("plain");
    test_env_write_file(plain + "/x.ppm", test_ppm_4x4(1, 2, 3));
    test_env_write_file(plain + "/.ppm", test_ppm_4x4(4, 5, 6));
    const fs::path cwd = fs::current_path();
    fs::current_path(plain);

    statue(10, "@models/3d-tree.hv", "@bark.ppm");
    statue(20, "@gate.hv", "@leaf.png");
    statue(30, "@models/3d-tree.hv", "@missing.ppm"); // no texture: no texture line
    statue(40, "@nomodel.hv", "@bark.ppm");           // no model: left out
    statue(50, "@models/3d-tree.hv", "x.ppm");
    statue(60, "@gate.hv", ".ppm");
    // Restored before the assertions, because a failing ASSERT returns from the test at once and
    // would leave later tests in the wrong folder.
    fs::current_path(cwd);
    // The expected text below reads the first two models, so a null one has to stop the test here.
    ASSERT_NE(statue_at(0)->model, nullptr);
    ASSERT_NE(statue_at(1)->model, nullptr);
    ASSERT_EQ(statue_at(3)->model, nullptr);
    ASSERT_EQ(statue_at(2)->texture, 0u);
    ASSERT_NE(statue_at(4)->texture, 0u);
    // This texture did load, so the png keyword expected for it comes from its short name and not
    // from a failed load.
    ASSERT_NE(statue_at(5)->texture, 0u);

    billboard(1, "@banner.ppm"); // before the file's billboards, as flaggers are: written too
    first_file_billboard = 1;
    billboard(2, nullptr);       // no texture name: left out
    billboard(3, "@signs/2stroke.png");

    pov_export_track();

    // Rows 1 2 3, 4 5 6, 7 8 9 come out column by column. The last three numbers stay zero because
    // the position follows in a separate translate.
    const std::string matrix =
        "\t\tmatrix <1.000000,4.000000,7.000000,2.000000,5.000000,8.000000,3.000000,6.000000,9.000000,0,0,0>\n";
    // Order matters: models by first use, then statues, billboards and ground. Three of the
    // written statues share one tree declaration. Billboards are calls named after their textures,
    // which this file does not define.
    const std::string expected =
        "#declare _3d_tree = " + mesh_text(statue_at(0)->model) +
        "#declare gate = " + mesh_text(statue_at(1)->model) +
        "#declare statues = union {\n"
        "\tobject {\n\t\t_3d_tree\n"
        "\t\ttexture { uv_mapping pigment { image_map { ppm \"bark.ppm\"} } scale <1,-1,1> }\n" + matrix +
        "\t\ttranslate <10.000000,11.000000,12.000000>\n"
        "\t}\n"
        "\tobject {\n\t\tgate\n"
        "\t\ttexture { uv_mapping pigment { image_map { png \"leaf.png\"} } scale <1,-1,1> }\n" + matrix +
        "\t\ttranslate <20.000000,21.000000,22.000000>\n"
        "\t}\n"
        "\tobject {\n\t\t_3d_tree\n" + matrix +
        "\t\ttranslate <30.000000,31.000000,32.000000>\n"
        "\t}\n"
        "\tobject {\n\t\t_3d_tree\n"
        "\t\ttexture { uv_mapping pigment { image_map { ppm \"x.ppm\"} } scale <1,-1,1> }\n" + matrix +
        "\t\ttranslate <50.000000,51.000000,52.000000>\n"
        "\t}\n"
        "\tobject {\n\t\tgate\n"
        "\t\ttexture { uv_mapping pigment { image_map { png \".ppm\"} } scale <1,-1,1> }\n" + matrix +
        "\t\ttranslate <60.000000,61.000000,62.000000>\n"
        "\t}\n"
        "}\n"
        "#declare billboards = union {\n"
        "object {\n\tbanner()\n\ttranslate <1.000000,1.500000,1.250000>\n}\n"
        "object {\n\t_2stroke()\n\ttranslate <3.000000,3.500000,3.250000>\n}\n"
        "}\n" +
        std::string(ground_of_the_slope);
    EXPECT_EQ(exported(), expected);

    // A second export writes the file afresh.
    statues.count = 0;
    pov_export_track();
    // Searching backwards from position 0 can match only at the start. Without statues neither
    // meshes nor a statue union are written, so text left from the first export would show here.
    EXPECT_EQ(exported().rfind("#declare billboards = union {\n", 0), 0u);
}

TEST_F(ExportTest, NoStatuesLeavesBillboardsAndAFlatGround)
{
    // The slope from SetUp has to be released before the flat ground is built in the same terrain.
    terrain_free(terrain);
    terrain_fixture_build(terrain, 65, 2.0f, [](int, int) { return 5.0f; });
    test_game_file("flat-banner.ppm", test_ppm_4x4(0, 200, 0));
    billboard(7, "@flat-banner.ppm");

    pov_export_track();

    // With equal lowest and highest points the height scale is 5 - 5 = 0, and the translate alone
    // carries the 5 ft.
    EXPECT_EQ(exported(),
              "#declare billboards = union {\n"
              "object {\n\tflat_banner()\n\ttranslate <7.000000,7.500000,7.250000>\n}\n"
              "}\n"
              "#declare ground = height_field {\n"
              "\tpng \"terrain.png\"\n"
              "\tscale <1, 1, -1>\n"
              "\ttranslate <0, 0, 1>\n"
              "\tscale <128.000000,0.000000,128.000000>\n"
              "\ttranslate <0,5.000000,0>\n"
              "}\n");
}

TEST_F(ExportTest, UnsafeOrUnwritableTrackWritesNothing)
{
    // A folder name that could leave the data folders, no track, and a track whose folder
    // cannot be made in either data folder (a plain file stands in its place).
    test_env_write_file(test_env_user_folder() + "/blocked", "file");
    test_game_file("blocked", "file");
    // Earlier tests may have left scenes under the root, so the count is compared with this one
    // rather than with zero.
    const int before = track_pov_files();
    for (const char* track : { "../escape", "/tmp/escape", "", "a\\b", "blocked" }) {
        SCOPED_TRACE(track);
        current_track = track;
        pov_export_track();
        EXPECT_EQ(track_pov_files(), before);
    }
    current_track = nullptr;
    pov_export_track();
    EXPECT_EQ(track_pov_files(), before);
}
