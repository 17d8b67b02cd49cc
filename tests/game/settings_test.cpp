/*
 * Checks how the rider's settings travel between memory and the config file, and how key bindings,
 * the stability preset, the graphics lists and the track choice behave. Most tests take a fresh
 * set of data folders, put the global settings at their starting values, write a config text, read
 * it in, and then look at the settings or at the bytes written back. The settings are global and a
 * read changes just what its lines name, so a test that wants a known state must call start_values
 * first. The order of lines matters too: stability and bike change other items when they are read,
 * and later lines then override the result.
 */
#include "engine/runtime.h"
#include "game/options.h"
#include "game/settings.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings as main has them before reading the file: record defaults, then Stability 100.
void start_values()
{
    // The preset must come last, since it overwrites damping and steering values that
    // settings_reset has just filled in.
    options_reset_values();
    settings_reset();
    settings_apply_stability(100);
}

std::string read_config(const TestDataFolders& f)
{
    return test_env_read_file(f.user + "/config");
}

// Nothing is reset here, so items the text does not name keep the values of earlier reads. Tests
// that chain several reads depend on this.
void read_config_text(const TestDataFolders& f, const std::string& text)
{
    test_env_write_file(f.user + "/config", text);
    config_read();
}

// The default file, written out by hand from the tables of items.
std::string default_file()
{
    // Sliders are written with six decimals, whole-number options without any, and choices by
    // their name. The order is part of what is tested, as the comparison is byte for byte.
    std::string s = "xres=640\nyres=480\ndraw_fps=0\ndraw_time=0\ndraw_ping=1\nspy=0\n"
                    "record=No\nskill=Novice\nminutes=0.000000\nlaps=5.000000\n";
    // Of the 40 slots, 19 is the human, with robots in 17, 18, 20, 21 and 22; the rest are empty.
    for (int i = 0; i < 40; i++) {
        const char* kind = "Empty";
        if (i == 17 || i == 18 || i == 20 || i == 21 || i == 22)
            kind = "Robot";
        if (i == 19)
            kind = "Human";
        // Room enough: the longest line, such as slot17=Robot with its newline, takes 13
        // characters and a terminator.
        char line[32];
        snprintf(line, sizeof line, "slot%02d=%s\n", i, kind);
        s += line;
    }
    s += "ghost_fade_distance=10.000000\ntime_trial_abort=Yes\nbike=ra250f(2009)\nname=Joe Motocross\n"
         "number=999\nrider_texture=default\nhead_texture=default\nbike_texture=default\n"
         "wheel_texture=default\nstability=100.000000\nleveling=20.000000\nroll_damping=80.000000\n"
         "roll_limit_angle=35.000000\nroll_limit_factor=32.000000\nsteering_damping=45.000000\n"
         "steering_strength=75.000000\nmax_steering_force=400.000000\ndirect_steering=0.000000\n"
         "slow_damping_speed=40.000000\nslow_damping_factor=2.000000\nland_damping_falloff=0.250000\n"
         "land_damping_factor=2.000000\narcade=Yes\nfront_brake=Antilock\nrear_brake=Normal\n"
         "stop_wheelies=No\nauto_shift=Yes\nauto_dab=Yes\nsticky_dab=No\nreverse_steering=Yes\n"
         "lean_indicator=Yes\nauto_clutch_rpms=5000.000000\nbrake_torque=250.000000\n"
         "rear_brake_torque=250.000000\nmax_dab_speed=20.000000\nfront_sprocket_adjustment=0.000000\n"
         "rear_sprocket_adjustment=0.000000\nfork_compression_adjustment=50.000000\n"
         "fork_rebound_adjustment=50.000000\nfork_spring_rate_adjustment=50.000000\n"
         "fork_preload_adjustment=50.000000\nfork_oil_level_adjustment=50.000000\n"
         "shock_compression_adjustment=50.000000\nshock_rebound_adjustment=50.000000\n"
         "shock_spring_rate_adjustment=50.000000\nshock_preload_adjustment=50.000000\n"
         "rider_yspring=50.000000\nrider_ydamping=50.000000\nrider_zspring=50.000000\n"
         "rider_zdamping=50.000000\nrider_mass_distribution=0.330000\nvideo_mode=Default Fullscreen\n"
         "server_name=localhost\n";
    // Empty history entries are still written, as a key with nothing after the equals sign.
    for (int i = 0; i < 16; i++) {
        char line[32];
        snprintf(line, sizeof line, "server_name_hist%02d=\n", i);
        s += line;
    }
    s += "ground_detail=50.000000\nground_texture_detail=9.000000\nground_texture_dim=128x128\n"
         "ground_mipmaps=No\nuse_fbo=No\nuse_shader=No\nroost_density=250.000000\nlens_flare=Yes\n"
         "hide_rider=No\nrigid_camera=No\nmodel_detail=50.000000\nmodel_texture_detail=9.000000\n"
         "fov=110.000000\nfirst_person_height=0.000000\nfirst_person_angle=0.000000\nvolume=10.000000\n"
         "playback_mode=Playback Only\nbillboard_optimize_lookahead=8\n"
         "throttle_key=(k)x\nfront_brake_key=(k)c\nrear_brake_key=(k)v\nleft_key=(k)left\n"
         "right_key=(k)right\nclutch_key=(k)z\nupshift_key=(k)up\ndownshift_key=(k)down\n"
         "dab_key=(k)right ctrl\nback_up_key=(k)b\nlean_forward_key=(k)n\nlean_backward_key=(k)m\n"
         "pause_key=(k)pause\nstep_key=(k).\nrewind_key=(k)\\\nskip_key=(k)/\nprev_key=(k)[\n"
         "next_key=(k)]\nconsole_key=(k)t\nscreenshot_key=(k)s\n";
    return s;
}

} // namespace

// With no change made after start_values, the writer must give the handwritten text exactly, so an
// item added, dropped or moved in the tables also needs a change in default_file.
TEST(SettingsFile, DefaultFileHoldsEveryItemInOrder)
{
    TestDataFolders f = test_data_folders_fresh();
    start_values();
    EXPECT_EQ(config_write(), 1);
    EXPECT_EQ(read_config(f), default_file());
}

// Starts from a text that the writer could have produced itself. Values in another form, such as
// laps=2.5, would be read but written back as laps=2.500000, and the bytes would differ.
TEST(SettingsFile, ReadWriteReadKeepsTheBytes)
{
    TestDataFolders f = test_data_folders_fresh();
    start_values();
    std::string text = default_file();
    // Values away from the defaults, of every kind.
    for (auto [from, to] : { std::pair<std::string, std::string>{ "xres=640", "xres=1280" },
                             { "laps=5.000000", "laps=2.500000" },
                             { "slot00=Empty", "slot00=Robot (4 stroke)" },
                             { "name=Joe Motocross", "name=Ann \tRider" },
                             { "server_name_hist03=", "server_name_hist03=race.example.org:2000" },
                             { "left_key=(k)left", "left_key=(1.000000,0.000000)Joystick1 axis 0" },
                             { "fov=110.000000", "fov=95.000000" } }) {
        // The newline makes the match cover the whole value, so server_name_hist03= is found only
        // while it is empty. The replacement covers just the text before the newline, which stays
        // in place.
        size_t at = text.find(from + "\n");
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    read_config_text(f, text);
    ASSERT_EQ(config_write(), 1);
    EXPECT_EQ(read_config(f), text);
    // The second round starts from defaults again, so the edited values can come only from the
    // file that the first round wrote.
    start_values();
    config_read();
    ASSERT_EQ(config_write(), 1);
    EXPECT_EQ(read_config(f), text);
}

// One row per reading rule: the file text, the rule for the failure message, and a check on the
// globals after the read.
TEST(SettingsFile, ValuesAsTheReaderTakesThem)
{
    TestDataFolders f = test_data_folders_fresh();
    struct Case {
        const char* file;
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and look at the
        // globals when called, after the file has been read.
        bool (*holds)();
    };
    // Two rows show the effect of order. With stability=0 first, the preset sets roll_damping to
    // 40 and the next line makes it 55. With roll_damping=55 first, the stability line runs the
    // preset afterwards and it ends at 80, even though the word bad leaves stability at 100. The
    // long name is cut to 63 characters with its two leading spaces counted, and the number to 3.
    const Case cases[] = {
        { "laps=75\n", "a slider is clamped", [] { return settings.laps.value == 50; } },
        { "laps=2.5\n", "not rounded to the step", [] { return settings.laps.value == 2.5; } },
        { "laps=-3\r\n", "clamped to the minimum, CR LF removed", [] { return settings.laps.value == 0; } },
        { "laps=many\n", "no number leaves the value", [] { return settings.laps.value == 5; } },
        { "laps=nan\nminutes=inf\n", "nan and inf are refused",
          [] { return settings.laps.value == 5 && settings.minutes.value == 0; } },
        { "Laps=7\nlaps =7\nlaps\nground_texture_distance=3\n", "keys match exactly; lines without '=' are ignored",
          [] { return settings.laps.value == 5; } },
        { "xres=1024x\nyres=99999999999\n", "ints read as %d; out of range leaves the value",
          [] { return xres == 1024 && yres == 480; } },
        { "skill=Expert\nrecord=yes\n", "choices by exact name",
          [] { return settings.skill.index == 2 && settings.record.index == 0; } },
        { "name=  An extremely long rider name that runs well past the sixty-three characters allowed\n",
          "texts are cut, not trimmed",
          [] { return std::string(settings.name.buffer) ==
                      "  An extremely long rider name that runs well past the sixty-th"; } },
        { "number=12345\n", "number keeps 3", [] { return std::string(settings.number.buffer) == "123"; } },
        { "stability=0\nroll_damping=55\n", "later items win over the preset",
          [] { return settings.roll_damping.value == 55 && settings.roll_limit_angle.value == 90 &&
                      settings.roll_limit_factor.value == 0 && settings.direct_steering.value == 1 &&
                      settings.slow_damping_factor.value == 1 && settings.land_damping_falloff.value == 0 &&
                      settings.land_damping_factor.value == 1; } },
        { "roll_damping=55\nstability=bad\n", "an unreadable stability still applies the preset",
          [] { return settings.stability.value == 100 && settings.roll_damping.value == 80; } },
        { "server_name_hist00=ok\n", "a history entry is kept",
          [] { return std::string(settings.server_history[0]) == "ok"; } },
        { "left_key=(1,0)Joystick1 axis 0\n", "an axis inverted",
          [] { return settings.left_key.key_name == nullptr && settings.left_key.axis_min == 1 &&
                      settings.left_key.axis_max == 0 &&
                      std::string(settings.left_key.axis_name) == "Joystick1 axis 0"; } },
        { "left_key=(0.5,0.5)Joystick1 axis 0\nright_key=(nan,1)Joystick1 axis 0\n",
          "an empty or non-finite axis range is refused",
          [] { return std::string(settings.left_key.key_name) == "left" &&
                      std::string(settings.right_key.key_name) == "right" &&
                      !settings.left_key.axis_name && !settings.right_key.axis_name; } },
    };
    for (const Case& c : cases) {
        // Each row starts from the defaults, so a value left by one row cannot make the next one
        // pass.
        start_values();
        read_config_text(f, c.file);
        EXPECT_TRUE(c.holds()) << c.what << ": " << c.file;
    }
}

// The limit is 126 characters. An entry of 127 is dropped whole and the slot stays empty, unlike
// the rider name, which is cut to fit.
TEST(SettingsFile, LongHistoryEntryIsIgnored)
{
    TestDataFolders f = test_data_folders_fresh();
    start_values();
    read_config_text(f, "server_name_hist00=" + std::string(126, 'a') + "\nserver_name_hist01=" +
                            std::string(127, 'b') + "\n");
    EXPECT_EQ(std::string(settings.server_history[0]), std::string(126, 'a'));
    EXPECT_EQ(std::string(settings.server_history[1]), "");
}

TEST(SettingsFile, MissingFileKeepsEveryDefault)
{
    // These folders hold no config file, so the read finds nothing to apply.
    test_data_folders_fresh();
    start_values();
    config_read();
    // The result is written into a second fresh set of folders and compared there with the full
    // default text.
    TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(config_write(), 1);
    EXPECT_EQ(read_config(f), default_file());
}

// A removed binding does not last: with no line in the file, the next start keeps the default key.
TEST(SettingsFile, RemovedBindingIsNotWrittenAndComesBackAsDefault)
{
    TestDataFolders f = test_data_folders_fresh();
    start_values();
    // With neither a key name nor an axis name the binding is empty, and the writer leaves out its
    // line.
    settings.clutch_key.key_name = nullptr; // removed in the menu
    ASSERT_EQ(config_write(), 1);
    const std::string text = read_config(f);
    EXPECT_EQ(text.find("clutch_key="), std::string::npos);
    // This puts z back on the clutch, and the file has no clutch_key line to change it.
    start_values();
    config_read();
    EXPECT_STREQ(settings.clutch_key.key_name, "z");
}

// Both ends are needed in the file, because their order carries the direction: 1 to 0 is the axis
// inverted.
TEST(SettingsFile, AxisBindingIsWrittenWithBothNumbers)
{
    TestDataFolders f = test_data_folders_fresh();
    start_values();
    read_config_text(f, "left_key=(1,0)Joystick1 axis 0\n");
    ASSERT_EQ(config_write(), 1);
    // The newlines on both sides make sure a whole line matched, not the tail of a longer key.
    EXPECT_NE(read_config(f).find("\nleft_key=(1.000000,0.000000)Joystick1 axis 0\n"), std::string::npos);
}

// Tests the binding parser directly, without a file. An accepted text gives either a key name or
// an axis name, with the other one null.
TEST(SettingsBinding, TextForms)
{
    struct Case {
        const char* text;
        int result;
        const char* key;  // null: none
        const char* axis; // null: none
        float lo, hi;
    };
    // A leading (k) marks a key, and what follows is taken as it stands, so (k)(1,0 gives the key
    // name (1,0 and (k) alone gives an empty name. Blanks before the prefix are skipped, and so is
    // one after the comma in (1, 0)pot.
    const Case cases[] = {
        { "x", 1, "x", nullptr, 0, 1 },
        { "(k)right ctrl", 1, "right ctrl", nullptr, 0, 1 },
        { "  \t(k)x", 1, "x", nullptr, 0, 1 },
        { "(k)", 1, "", nullptr, 0, 1 },
        { "(0.0625,0.9375)Joystick1 axis 1", 1, nullptr, "Joystick1 axis 1", 0.0625f, 0.9375f },
        { "(-0.0625,-0.9375)mouse-x", 1, nullptr, "mouse-x", -0.0625f, -0.9375f },
        { "(1, 0)pot", 1, nullptr, "pot", 1, 0 },
        { "(1,0)", 1, nullptr, "", 1, 0 },
        // Looks like an axis but does not read two numbers: a key name, the whole text.
        { "(1;0)pot", 1, "(1;0)pot", nullptr, 0, 1 },
        { "(k)(1,0", 1, "(1,0", nullptr, 0, 1 },
        { "(1,0 pot", 1, "(1,0 pot", nullptr, 0, 1 },
    };
    for (const Case& c : cases) {
        SettingKeyBinding b{};
        // Leftover values, so the checks below show that an accepted text clears the old key code
        // and sets the range, and does not merely leave zeros alone.
        b.key_code = 77;
        b.axis_min = 5;
        EXPECT_EQ(binding_parse(&b, c.text), c.result) << c.text;
        if (c.key)
            EXPECT_STREQ(b.key_name, c.key) << c.text;
        else
            EXPECT_EQ(b.key_name, nullptr) << c.text;
        if (c.axis)
            EXPECT_STREQ(b.axis_name, c.axis) << c.text;
        else
            EXPECT_EQ(b.axis_name, nullptr) << c.text;
        EXPECT_EQ(b.key_code, 0) << c.text;
        // A key gets the range 0 to 1; an axis keeps its two numbers in the order written, also
        // when they run downwards.
        EXPECT_EQ(b.axis_min, c.lo) << c.text;
        EXPECT_EQ(b.axis_max, c.hi) << c.text;
    }
    // A refused range leaves everything as it was.
    for (const char* refused : { "(0.5,0.5)pot", "(inf,1)pot", "(0,nan)pot" }) {
        // The binding starts with a key and a code, so that a parser which cleared its fields
        // before checking the range would be caught.
        SettingKeyBinding b{};
        b.key_name = "x";
        b.key_code = 45;
        EXPECT_EQ(binding_parse(&b, refused), 0) << refused;
        EXPECT_STREQ(b.key_name, "x");
        EXPECT_EQ(b.key_code, 45);
        EXPECT_EQ(b.axis_name, nullptr);
    }
}

// The result is a whole level, but the values are blended between levels. Stability 10 reports
// level 0 and yet has roll damping 45, between the 40 of stability 0 and the 65 of stability 50.
TEST(SettingsStability, PresetLevels)
{
    struct Case {
        int stability, level;
        double roll_damping, roll_limit_angle, roll_limit_factor, direct_steering, slow_damping_factor,
            land_damping_falloff, land_damping_factor;
    };
    // Not all values move together: at 90 the roll limit angle has already reached its final 35,
    // while direct steering is still halfway at 0.5. Input outside 0 to 100 gives the same row as
    // the nearer end, so -20 equals 0 and 300 equals 100.
    const Case cases[] = {
        { 100, 4, 80, 35, 32, 0, 2, 0.25, 2 },
        { 50, 2, 65, 42.5, 21, 1, 1.75, 0.25, 2 },
        { 0, 0, 40, 90, 0, 1, 1, 0, 1 },
        { 10, 0, 45, 67.5, 2.5, 1, 1, 0.0625, 1.25 },
        { 90, 4, 77.5, 35, 32, 0.5, 2, 0.25, 2 },
        { -20, 0, 40, 90, 0, 1, 1, 0, 1 },
        { 300, 4, 80, 35, 32, 0, 2, 0.25, 2 },
    };
    for (const Case& c : cases) {
        // Without the reset, values the preset does not touch could be left over from an earlier
        // test.
        settings_reset();
        EXPECT_EQ(settings_apply_stability(c.stability), c.level) << c.stability;
        EXPECT_DOUBLE_EQ(settings.roll_damping.value, c.roll_damping) << c.stability;
        EXPECT_DOUBLE_EQ(settings.roll_limit_angle.value, c.roll_limit_angle) << c.stability;
        EXPECT_DOUBLE_EQ(settings.roll_limit_factor.value, c.roll_limit_factor) << c.stability;
        EXPECT_DOUBLE_EQ(settings.direct_steering.value, c.direct_steering) << c.stability;
        EXPECT_DOUBLE_EQ(settings.slow_damping_factor.value, c.slow_damping_factor) << c.stability;
        EXPECT_DOUBLE_EQ(settings.land_damping_falloff.value, c.land_damping_falloff) << c.stability;
        EXPECT_DOUBLE_EQ(settings.land_damping_factor.value, c.land_damping_factor) << c.stability;
        // The preset does not write these five items; they keep their record defaults at every
        // stability.
        EXPECT_DOUBLE_EQ(settings.leveling.value, 20) << c.stability;
        EXPECT_DOUBLE_EQ(settings.steering_damping.value, 45) << c.stability;
        EXPECT_DOUBLE_EQ(settings.steering_strength.value, 75) << c.stability;
        EXPECT_DOUBLE_EQ(settings.max_steering_force.value, 400) << c.stability;
        EXPECT_DOUBLE_EQ(settings.slow_damping_speed.value, 40) << c.stability;
        EXPECT_DOUBLE_EQ(settings.stability.value, 100) << "the preset leaves Stability itself";
    }
}

// A save goes through config.saving beside the real file, so a save that fails at the start leaves
// the old config readable.
TEST(SettingsFile, FailedSaveKeepsTheOldFile)
{
    TestDataFolders f = test_data_folders_fresh();
    start_values();
    // This text is never read into the settings. It only marks the old file, which is why the
    // later save gives the plain defaults and not laps=7.
    test_env_write_file(f.user + "/config", "laps=7\n");
    // The temporary file beside the target cannot be made.
    ASSERT_EQ(mkdir((f.user + "/config.saving").c_str(), 0700), 0);
    EXPECT_EQ(config_write(), 0);
    EXPECT_EQ(read_config(f), "laps=7\n");
    // Once the folder is out of the way the same call succeeds, so the failed save left nothing
    // behind that blocks another.
    rmdir((f.user + "/config.saving").c_str());
    EXPECT_EQ(config_write(), 1);
    EXPECT_EQ(read_config(f), default_file());
}

TEST(SettingsFile, BikeChoiceRebuildsItsGraphicsList)
{
    TestDataFolders f = test_data_folders_fresh();
    // The part before the dash ties an image to a bike model or to the wheels, the part after it
    // is the name in the list. The files must exist before the lists are built.
    for (const char* name : { "ra250f-red.png", "rb250f-blue.png", "rb250f-gold.png", "wheels-black.png" })
        test_env_write_file(f.game + "/" + name, "x");
    start_values();
    settings_build_variant_lists();
    // Entry 0 is the default and red is the only file for the starting bike; blue and gold belong
    // to the other model.
    ASSERT_EQ(settings.bike_texture.count, 2);
    EXPECT_STREQ(settings.bike_texture.names[1], "red");
    ASSERT_EQ(settings.wheel_texture.count, 2);

    // Red is found in the first bike's list. The bike line then rebuilds the list as default plus
    // two files, three entries, and only after that can gold be found.
    read_config_text(f, "bike_texture=red\nbike=rb250f(2008)\nbike_texture=gold\nwheel_texture=black\n");
    EXPECT_EQ(settings.bike.index, 5);
    ASSERT_EQ(settings.bike_texture.count, 3);
    EXPECT_STREQ(settings.bike_texture.names[settings.bike_texture.index], "gold");
    EXPECT_STREQ(settings_texture_path(&settings.bike_texture), "@rb250f-gold.png");
    EXPECT_STREQ(settings_texture_path(&settings.wheel_texture), "@wheels-black.png");
    // A choice that is not a texture has no path.
    EXPECT_EQ(settings_texture_path(&settings.skill), nullptr);

    // An old model name stands for its newer one and resets the graphics.
    read_config_text(f, "bike=rb250f(2008)\nbike_texture=gold\nbike=ra250f\n");
    // The plain name ra250f picks the 2008 model at index 4, not the 2009 one that is the default
    // bike.
    EXPECT_EQ(settings.bike.index, 4);
    EXPECT_STREQ(settings_bike_names[settings.bike.index], "ra250f(2008)");
    EXPECT_EQ(settings.bike_texture.index, 0);
    EXPECT_STREQ(settings.bike_texture.names[1], "red");
    // Goes back to the bike that has a gold file, so that gold is a valid choice in the next read
    // and only the rebuild can undo it.
    read_config_text(f, "bike=rb250f(2008)\n");

    // Graphics before the bike are lost to the rebuild; an unknown bike still rebuilds.
    read_config_text(f, "bike_texture=gold\nbike=nosuch\n");
    // The unknown name leaves the bike at 5, but the graphics choice is back at entry 0, which has
    // no path.
    EXPECT_EQ(settings.bike.index, 5);
    EXPECT_EQ(settings.bike_texture.index, 0);
    EXPECT_EQ(settings_texture_path(&settings.bike_texture), nullptr);
}

TEST(SettingsTrackChoice, ListedTracksAndTheFolderToPointAt)
{
    TestDataFolders f = test_data_folders_fresh();
    for (const char* folder : { "b_track", "a_track", "c_track", "twin" }) {
        // A terrain.hf is enough to make a folder count as a track; its content is not looked at
        // here.
        test_env_write_file(f.game + "/" + folder + "/terrain.hf", "x");
    }
    // Two folders share the name Beta, and c_track gets no desc file, so its folder name is shown.
    test_env_write_file(f.game + "/b_track/desc", "Beta\n");
    test_env_write_file(f.game + "/twin/desc", "Beta\n");
    test_env_write_file(f.game + "/a_track/desc", "alpha\n");
    settings_reset();
    ASSERT_EQ(track_list_discover(), 4);
    // The argument is a folder, while the settings list holds display names; both lists use the
    // same index.
    settings_take_track_list("c_track");
    ASSERT_EQ(settings.track.count, 4);
    EXPECT_STREQ(settings.track.names[settings.track.index], "c_track");
    settings_take_track_list("nosuch");
    EXPECT_STREQ(settings.track.names[settings.track.index], "c_track") << "an unlisted folder keeps the index";
    // The folder twin leads to its name Beta, and the first entry with that name is b_track, so
    // the choice lands there.
    settings_take_track_list("twin");
    EXPECT_STREQ(settings.track.names[settings.track.index], "Beta");
    EXPECT_STREQ(track_folders[settings.track.index], "b_track") << "the first of two equal names";
}
