// The heads-up display drawn: the flat rectangle, then both overlays over real bikes on
// flat ground, read back as pixels and, for their texts, through the text sink.
#include "frontend/hud.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "engine/font.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/scene.h"
#include "game/frame_timing.h"
#include "game/race_results.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/bike_drivetrain.h"
#include "sim/race.h"
#include "sim/race_timing.h"
#include "sim/sim_world.h"
#include "support/gl_context.h"
#include "support/ride_fixture.h"
#include "terrain/timing_gates.h"

namespace {
const int W = 64, H = 32;

// Pixel (x, y) of the target, y counted from the bottom row.
const uint8_t* pixel_at(const std::vector<uint8_t>& p, int x, int y)
{
    return &p[(static_cast<size_t>(y) * W + x) * 4];
}

void pixel_ortho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
} // namespace

TEST_F(GlTest, FillRectBlendsOverTheFrameAndSwitchesBlendingOff)
{
    ASSERT_TRUE(gl_context_target(W, H));
    pixel_ortho();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D); // a caller's texturing is kept, but does not tint the rectangle
    hud_fill_rect(1, 0, 0, 0.5f, 8, 4, 24, 20);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    std::vector<uint8_t> p = gl_context_read_pixels(W, H);

    struct Case { int x, y, r, b; } cases[] = {
        { 16, 12, 128, 128 }, // inside: half red over blue
        { 9, 5, 128, 128 },   // just inside the lower-left corner
        { 23, 19, 128, 128 }, // just inside the upper-right corner
        { 30, 12, 0, 255 },   // right of it: untouched
        { 16, 25, 0, 255 },   // above it
    };
    for (const Case& c : cases) {
        const uint8_t* q = pixel_at(p, c.x, c.y);
        EXPECT_NEAR(q[0], c.r, 2) << c.x << "," << c.y;
        EXPECT_NEAR(q[1], 0, 2) << c.x << "," << c.y;
        EXPECT_NEAR(q[2], c.b, 2) << c.x << "," << c.y;
    }
}

TEST_F(GlTest, FillRectOpaqueCoversWhateverWasThere)
{
    ASSERT_TRUE(gl_context_target(W, H));
    pixel_ortho();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_fill_rect(0, 0, 0, 1, 0, 0, W, H); // reversed corners draw the same rectangle
    hud_fill_rect(0, 1, 0, 1, 40, 30, 32, 2);
    std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    EXPECT_LE(pixel_at(p, 5, 5)[0] + pixel_at(p, 5, 5)[1] + pixel_at(p, 5, 5)[2], 3);
    EXPECT_GE(pixel_at(p, 36, 16)[1], 253);
    EXPECT_LE(pixel_at(p, 36, 16)[0], 2);
}

// ---- the two overlays, drawn over a real bike on flat ground -------------------------------

namespace {

// A 4 x 4 texture of one opaque colour.
unsigned solid_texture(uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t texels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = r;
        texels[i * 4 + 1] = g;
        texels[i * 4 + 2] = b;
        texels[i * 4 + 3] = 255;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

std::vector<HudText> texts;
std::vector<std::string> text_strings;

void record_text(void*, const HudText& t)
{
    texts.push_back(t);
    text_strings.push_back(t.text);
}

bool shown(const char* text)
{
    for (const std::string& s : text_strings)
        if (s == text)
            return true;
    return false;
}

// The first text that begins with prefix (its text pointer is stale: read text_strings).
const HudText* find_text(const char* prefix)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (text_strings[i].compare(0, strlen(prefix), prefix) == 0)
            return &texts[i];
    return nullptr;
}

class HudDraw : public RideTest {
protected:
    int width = 320, height = 240;
    std::vector<uint8_t> pixels;
    unsigned owned[4] = {};

    void SetUp() override
    {
        RideTest::SetUp();
        owned[0] = tach_texture = solid_texture(128, 128, 128);
        owned[1] = shifter_texture = solid_texture(0, 0, 255);
        owned[2] = pitboard_texture = solid_texture(255, 255, 255);
        owned[3] = track_map_texture = solid_texture(0, 0, 128);
        settings.lean_indicator.index = 1;
        race.race_five_second_ticks = 640;
        race.sim_tick = 2000; // past the title
        race.race_total_laps = RACE_LAPS_UNKNOWN;
        race.race_halfway_lap = RACE_LAPS_UNKNOWN;
        race_results_final = 0;
        message_ring = MessageRing{};
        draw_fps = draw_time = draw_render_stats = draw_ping = 0;
        texts.clear();
        text_strings.clear();
    }
    void TearDown() override
    {
        hud_set_text_sink(nullptr);
        glDeleteTextures(4, owned);
        tach_texture = shifter_texture = pitboard_texture = track_map_texture = 0;
        track_gates.first_lap_gates = track_gates.lap_gates = track_gates.timing_gate_count = 0;
        race_results_final = 0;
        message_ring = MessageRing{};
        current_track_name = nullptr;
        RideTest::TearDown();
    }
    void target(int w, int h)
    {
        width = w;
        height = h;
        ASSERT_TRUE(gl_context_target(w, h));
        camera_set_perspective(w, h);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A bike in slot with a number, at (x, z) facing yaw.
    Bike* rider(int slot, const char* number, float x = 512, float z = 512, float yaw = 0)
    {
        Bike* b = make_bike(x, z, yaw);
        b->slot = slot;
        snprintf(b->number, sizeof b->number, "%s", number);
        race.riders[slot] = b;
        return b;
    }
    void read() { pixels = gl_context_read_pixels(width, height); }
    // The pixel at view point (x, y) (units of the view at z = -1).
    const uint8_t* at(float x, float y) const
    {
        const int px = (int)((x / view_half_width + 1) / 2 * width);
        const int py = (int)((y / view_half_height + 1) / 2 * height);
        return &pixels[((size_t)py * width + px) * 4];
    }
    void capture_texts()
    {
        const HudTextSink sink = { nullptr, record_text };
        hud_set_text_sink(&sink);
    }
};

void set_gates(Bike* b, std::initializer_list<int> ticks)
{
    int e = 0;
    for (int t : ticks)
        bike_set_gate_tick(b, e++, t);
    bike_set_gate_counter(b, e);
    for (e = 0; e < (int)ticks.size(); ++e)
        bike_set_gate_tick(b, e, ticks.begin()[e]);
}

ClassificationEntry entry_of(const Bike* b)
{
    const int n = bike_get_gate_counter(b);
    return { b->slot, n, n > 0 ? bike_get_gate_tick(b, n - 1) : 0 };
}

} // namespace

TEST_F(HudDraw, NeedleAndLeanIndicatorTurnTheRightWay)
{
    target(320, 240);
    Bike* b = rider(0, "7");
    const float u = 0.2334025f * view_half_height;
    const float cx = view_half_width - u, cy = -view_half_height + u;
    struct Case {
        float rpm;
        float dx, dy; // where the needle must be, in dial units from its centre
    } cases[] = { { 8000, 0, 0.5f }, { 0, -0.38f, -0.38f }, { 16000, 0.38f, -0.38f } };
    for (const Case& c : cases) {
        b->engine_speed = c.rpm / BIKE_RPM_PER_RAD_S;
        glClear(GL_COLOR_BUFFER_BIT);
        hud_draw_race(0);
        read();
        const uint8_t* needle = at(cx + c.dx * u, cy + c.dy * u);
        EXPECT_NEAR(needle[0], 191, 3) << c.rpm;
        EXPECT_LE(needle[1] + needle[2], 4) << c.rpm;
        // Straight up is the dial's own grey unless the needle points there.
        const uint8_t* up = at(cx, cy + 0.5f * u);
        EXPECT_EQ(up[0] > 180, c.rpm == 8000) << c.rpm;
        // The gear cell over the centre: the blue atlas.
        EXPECT_GE(at(cx, cy)[2], 250);
    }
    // Upright on flat ground: no lean sector. Rolled 0.7 rad to the left: red on the left.
    const float l = 0.93361f * view_half_height;
    EXPECT_NEAR(at(-0.84f * l, 0.33f * l)[0], 128, 2);
    for (float roll : { 0.7f, -0.7f, 0.3f }) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, roll);
        dBodySetRotation(bike_get_frame_body(b), r);
        glClear(GL_COLOR_BUFFER_BIT);
        hud_draw_race(0);
        read();
        const uint8_t* left = at(-0.84f * l, 0.33f * l);
        const uint8_t* right = at(0.84f * l, 0.33f * l);
        const uint8_t* lit = roll > 0 ? left : right;
        const uint8_t* other = roll > 0 ? right : left;
        if (std::fabs(roll) > 0.6f) {
            EXPECT_GT(lit[0], lit[1] + 30) << roll; // red, translucent
        } else {
            // Below 36 degrees the sector is black and does not reach this far round.
            EXPECT_NEAR(lit[0], 128, 2) << roll;
            const uint8_t* near = at((roll > 0 ? -1 : 1) * 0.9f * l, 0.1f * l);
            EXPECT_LT(near[0], 115) << roll;
            EXPECT_NEAR(near[0], near[1], 2) << roll;
        }
        EXPECT_NEAR(other[0], 128, 2) << roll;
        EXPECT_NEAR(other[1], 128, 2) << roll;
    }
}

TEST_F(HudDraw, MapPutsTheLeadersGreenMarkerOverAnotherRidersAndTheArrowAhead)
{
    target(1280, 960);
    Bike* a = rider(0, "11");
    Bike* b = rider(1, "22");
    const float side = 0.466805f * view_half_height;
    // Both at the middle of the 1024 ft ground: the middle of the map.
    const float mx = view_half_width - side / 2, my = view_half_height - side / 2;
    struct Case {
        int leader;
        bool finished;
        uint8_t r, g, b;
    } cases[] = { { 1, false, 0, 255, 0 }, { 0, false, 0, 255, 0 }, { 0, true, 64, 64, 64 } };
    for (const Case& c : cases) {
        Bike* first = c.leader == 0 ? a : b;
        Bike* second = c.leader == 0 ? b : a;
        race.classification[0] = { first->slot, 0, 0 };
        race.classification[1] = { second->slot, 0, 0 };
        race.classification_count = 2;
        first->progress.finished = c.finished;
        glClear(GL_COLOR_BUFFER_BIT);
        hud_draw_race(MAX_RIDERS); // nobody viewed: no arrow
        read();
        const uint8_t* m = at(mx, my);
        EXPECT_EQ(m[0], c.r) << c.leader;
        EXPECT_EQ(m[1], c.g) << c.leader;
        EXPECT_EQ(m[2], c.b) << c.leader;
        // The black square around the markers, then the map.
        const uint8_t* ring = at(mx + side * 0.75f / 64, my);
        EXPECT_LE(ring[0] + ring[1] + ring[2], 2);
        const uint8_t* map = at(mx + side * 2.0f / 64, my);
        EXPECT_EQ(map[2], 128);
    }
    a->progress.finished = 0;
    race.classification_count = 1;
    race.classification[0] = { 1, 0, 0 };
    // The viewed rider's arrow: black tip ahead along its heading, red tail behind.
    const dReal* r = dBodyGetRotation(bike_get_frame_body(a));
    const float fx = (float)-r[2], fz = (float)-r[10];
    const float len = std::sqrt(fx * fx + fz * fz);
    ASSERT_GT(len, 0.9f);
    // On the screen: ahead (x, -z) as the map's v runs down, and across it.
    const float ax = fx / len * side, ay = -fz / len * side, sx = -ay, sy = ax;
    glClear(GL_COLOR_BUFFER_BIT);
    hud_draw_race(0);
    read();
    const uint8_t* tail = at(mx - 0.03f * ax, my - 0.03f * ay);
    EXPECT_EQ(tail[0], 255);
    EXPECT_EQ(tail[1] + tail[2], 0);
    for (float side_sign : { -1.0f, 1.0f }) {
        // The black head is wide behind the point and narrows to the tip ahead.
        const uint8_t* wide = at(mx - 0.03f * ax + side_sign * 0.025f * sx, my - 0.03f * ay + side_sign * 0.025f * sy);
        const uint8_t* past = at(mx + 0.03f * ax + side_sign * 0.025f * sx, my + 0.03f * ay + side_sign * 0.025f * sy);
        EXPECT_LE(wide[0] + wide[1] + wide[2], 2) << side_sign;
        EXPECT_EQ(past[2], 128) << side_sign;
    }
}

TEST_F(HudDraw, PanelShowsLapPositionGapAndTimesAndTheLappingBanner)
{
    target(320, 240);
    capture_texts();
    track_gates.timing_gate_count = 2;
    track_gates.first_lap_gates = 2;
    track_gates.lap_gates = 2;
    Bike* leader = rider(0, "11");
    Bike* lapped = rider(1, "22");
    // The leader has run a lap more and reached gate 3 just after the lapped rider passed
    // gate 1: it is about to lap it.
    set_gates(leader, { 100, 600, 900, 1100 });
    set_gates(lapped, { 300, 1000, 1090 });
    race.classification[0] = entry_of(leader);
    race.classification[1] = entry_of(lapped);
    race.classification_count = 2;
    race.sim_tick = 1200;
    hud_draw_race(1);
    EXPECT_TRUE(shown("22"));
    EXPECT_TRUE(shown("L2 P2"));
    char gap[16];
    snprintf(gap, sizeof gap, "%+.1f ", (900 - 1090) * sim_step); // at gate 2, the last both passed
    EXPECT_TRUE(shown(gap)) << gap;
    EXPECT_TRUE(shown(" 11 "));
    read();
    // The banner's translucent blue band along the bottom, the board in white above it.
    const uint8_t* band = at(0, -view_half_height + view_half_height / 30);
    EXPECT_NEAR(band[0], 64, 2);
    EXPECT_NEAR(band[1], 128, 2);
    EXPECT_NEAR(band[2], 191, 2);
    const float unit = 0.6227179f * view_half_height;
    const uint8_t* board = at(-view_half_width + 0.2f * unit, -view_half_height + 0.5f * unit);
    EXPECT_EQ(board[0] + board[1] + board[2], 3 * 255);
    // The lines go down the board in order, inside it.
    const HudText* number = find_text("22");
    const HudText* place = find_text("L2");
    ASSERT_TRUE(number && place);
    EXPECT_GT(number->y, place->y);
    EXPECT_LT(number->y + number->height, -view_half_height + 0.8125f * unit);

    // The leader's view: no banner, a positive gap, and a time trial shows the place alone.
    texts.clear();
    text_strings.clear();
    hud_draw_race(0);
    EXPECT_TRUE(shown("L3 P1"));
    snprintf(gap, sizeof gap, "%+.1f ", (1090 - 900) * sim_step);
    EXPECT_TRUE(shown(gap)) << gap;
    EXPECT_FALSE(shown(" 11 "));
    texts.clear();
    text_strings.clear();
    race.time_trial = 1;
    time_trial_last_lap = 640;
    time_trial_best_lap = 600;
    hud_draw_race(0);
    EXPECT_TRUE(shown("P1"));
    EXPECT_TRUE(shown("Last - 0:05.0 "));
    EXPECT_TRUE(shown("Best - 0:04.6"));
    time_trial_last_lap = time_trial_best_lap = 0;
}

TEST_F(HudDraw, TitleShowsTheTrackAndLengthThenFades)
{
    target(320, 240);
    capture_texts();
    current_track_name = "millbrook";
    race.race_laps = 2;
    race.race_duration_ticks = 7680;
    struct Case {
        int tick;
        float alpha; // 0: not shown
    } cases[] = { { 0, 1 }, { 320, 0.5f }, { 384, 0 } };
    for (const Case& c : cases) {
        texts.clear();
        text_strings.clear();
        race.sim_tick = c.tick;
        hud_draw_race(MAX_RIDERS);
        const HudText* name = find_text("millbrook");
        const HudText* length = find_text("1 minutes + 2 laps");
        if (c.alpha == 0) {
            EXPECT_FALSE(name || length) << c.tick;
            continue;
        }
        ASSERT_TRUE(name && length) << c.tick;
        EXPECT_FLOAT_EQ(name->colour[3], c.alpha);
        EXPECT_FLOAT_EQ(name->height, 0.1f);
        EXPECT_NEAR(name->x + text_width("millbrook") * 0.1f / 2, 0, 1e-5); // centred
        EXPECT_NEAR(name->y - length->y, 0.1f, 1e-6);                       // one line lower
    }
}

TEST_F(HudDraw, ResultsTableAppearsAsTheLeaderFinishes)
{
    target(320, 240);
    capture_texts();
    track_gates.timing_gate_count = 2;
    track_gates.first_lap_gates = 2;
    track_gates.lap_gates = 2;
    race.gate_drop_tick = 0;
    Bike* a = rider(0, "11");
    Bike* b = rider(1, "22");
    set_gates(a, { 100, 600, 900, 1400 });
    set_gates(b, { 110, 650, 1000, 1500 });
    race.classification[0] = entry_of(a);
    race.classification[1] = entry_of(b);
    race.classification_count = 2;
    const float h = 0.04f * view_half_height;
    const float band_x = -view_half_width + 5 * h, band_y = view_half_height - 1.0f * h;

    hud_draw_overlay(1, nullptr);
    read();
    EXPECT_FALSE(shown("Unofficial Results"));
    EXPECT_EQ(at(band_x, band_y)[0], 128);

    a->progress.finished = 1; // the leader crosses the line
    texts.clear();
    text_strings.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    hud_draw_overlay(1, nullptr);
    read();
    EXPECT_TRUE(shown("Unofficial Results"));
    EXPECT_NEAR(at(band_x, band_y)[0], 96, 2); // the black band of alpha 0.25
    EXPECT_TRUE(shown(" 11"));
    EXPECT_TRUE(shown("L2"));
    EXPECT_TRUE(shown("  0.000"));
    EXPECT_TRUE(shown("0:06.250")); // lap 2, gate 1 to gate 3: lap 1 never counts
    EXPECT_TRUE(shown("(2)"));
    EXPECT_FALSE(shown(" 22"));     // not finished yet
    const HudText* row = find_text(" 11");
    ASSERT_TRUE(row);
    EXPECT_FLOAT_EQ(row->colour[0], 0.75f); // not the highlighted slot
    EXPECT_NEAR(row->x + text_width(" 11") * h, -view_half_width + 2.25f * h, 1e-5); // right-aligned

    // Both finished, the results final, the second cut the track by 2 s.
    b->progress.finished = 1;
    final_classification[0] = race.classification[0];
    final_classification[1] = race.classification[1];
    final_classification[1].last_gate_tick += 256;
    race_results_final = 1;
    texts.clear();
    text_strings.clear();
    hud_draw_overlay(1, nullptr);
    EXPECT_TRUE(shown("Final Results"));
    EXPECT_TRUE(shown("Total Race Time: 0:10.937"));
    EXPECT_TRUE(shown(" 22 penalized 2.00 seconds for cutting track"));
    const HudText* second = find_text(" 22");
    ASSERT_TRUE(second);
    EXPECT_FLOAT_EQ(second->colour[0], 1); // the highlighted slot
    char gap[16];
    snprintf(gap, sizeof gap, "%7.3f", (1500 + 256 - 1400) * sim_step);
    EXPECT_TRUE(shown(gap)) << gap;
}

TEST_F(HudDraw, OverlayLinesFrameRateTimeStatisticsAndMessagesInOrder)
{
    target(320, 240);
    capture_texts();
    FrameTiming timing;
    timing.frame_time_min = 0.01;
    timing.frame_time_max = 0; // no frame measured yet
    draw_fps = draw_time = 1;
    race.gate_drop_tick = 640;
    race.sim_tick = 640 + 128 * 75 + 64;
    for (int i = 0; i < 7; ++i)
        msg_postf("message %d", i);
    message_ring.message_visible = 3;
    hud_draw_overlay(0, &timing);
    ASSERT_EQ(text_strings.size(), 5u);
    EXPECT_EQ(text_strings[0], "FPS - 0");
    EXPECT_EQ(text_strings[1], "Time - 1:15.5 ");
    EXPECT_EQ(text_strings[2], "message 4");
    EXPECT_EQ(text_strings[3], "message 5");
    EXPECT_EQ(text_strings[4], "message 6");
    const float h = 0.04f * view_half_height;
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NEAR(texts[i].y, view_half_height - (float)(i + 1) * h, 1e-5) << i;
        EXPECT_FLOAT_EQ(texts[i].x, -view_half_width);
        EXPECT_EQ(texts[i].shadowed, 1);
    }
    EXPECT_EQ(timing.frame_time_min, 1.0);
    EXPECT_EQ(timing.frame_time_max, 0.0);

    // A measured frame; the statistics keep their maxima; the messages wrap the ring.
    timing.frame_time_max = 1.0 / 40;
    draw_time = 0;
    draw_render_stats = 1;
    hud_reset_render_stats();
    billboard_draw_count = 9;
    message_ring = MessageRing{};
    message_ring.message_next = 1;
    snprintf(message_ring.message_lines[999], MESSAGE_LINE_SIZE, "older");
    snprintf(message_ring.message_lines[0], MESSAGE_LINE_SIZE, "newest");
    message_ring.message_visible = 2;
    texts.clear();
    text_strings.clear();
    hud_draw_overlay(0, &timing);
    billboard_draw_count = 4;
    hud_draw_overlay(0, &timing);
    EXPECT_EQ(text_strings[0], "FPS - 40");
    EXPECT_EQ(text_strings[3], "Billboards - 9 max=9");
    EXPECT_EQ(text_strings[9], "FPS - 0"); // reset by the overlay before
    EXPECT_EQ(text_strings[12], "Billboards - 4 max=9");
    EXPECT_EQ(text_strings[16], "older");
    EXPECT_EQ(text_strings[17], "newest");
    billboard_draw_count = 0;
}

TEST_F(HudDraw, TextsAreDrawnTogetherWithTheirShadowsUnderThem)
{
    target(1280, 960);
    // A font whose every glyph is a solid white cell half a line wide.
    const Font kept = font_main;
    const unsigned white = solid_texture(255, 255, 255);
    font_main.tid = white;
    for (int c = 0; c < 256; ++c) {
        font_main.glyphs[c] = { 0, 0, 1, 1 };
        font_main.advances[c] = 0.5f;
    }
    current_track_name = "M";
    race.sim_tick = 0;
    race.race_laps = 5;
    hud_draw_race(MAX_RIDERS);
    read();
    font_main = kept;
    glDeleteTextures(1, &white);
    // The title's "M": 0.1 high, 0.05 wide, centred, its shadow 1/16 of a line right and down.
    const uint8_t* glyph = at(0, 0.05f);
    EXPECT_EQ(glyph[0] + glyph[1] + glyph[2], 3 * 255);
    const uint8_t* shadow = at(0.028f, 0.05f);
    EXPECT_NEAR(shadow[0], 64, 2);
    EXPECT_NEAR(shadow[2], 64, 2);
    const uint8_t* left = at(-0.028f, 0.05f);
    EXPECT_NEAR(left[0], 128, 1);
    // "5 laps" one line lower, over its own shadow.
    const uint8_t* second = at(-0.125f, -0.05f); // the "5"
    EXPECT_EQ(second[0] + second[1] + second[2], 3 * 255);
}
