// hud.h: the heads-up display drawn over the 3D view, and the flat rectangle that the HUD,
// the loading screen and the menus share. Everything here is 2D at z = -1 with an identity
// modelview, in units of view_half_width and view_half_height. It reads the race, the
// classification, the settings and the message ring and writes none of them; it keeps only
// the render statistics' maxima. Main thread, inside a frame, after the 3D view.
#pragma once

struct FrameTiming;

// The overlay pictures, loaded at start-up (stamp 0, never purged); 0: none.
extern unsigned tach_texture;     // the tachometer dial
extern unsigned shifter_texture;  // the gear atlas, 3 x 3 cells
extern unsigned pitboard_texture; // the position panel's board
// The three fonts and the overlay pictures above.
void hud_load_overlays();

// ---- drawing ----------------------------------------------------------------------------
// The race display of the rider in slot (main passes viewed_rider; MAX_RIDERS or an empty
// slot draws only the map and the title): tachometer, gear, position panel, lean indicator,
// track map and, in the first 3 s, the race title.
void hud_draw_race(int slot);
// The text overlay: the results table once the leader has finished (slot's row
// highlighted), the frame-rate, time, ping and render-statistics lines that are switched
// on, and the newest messages. Reads and resets the frame-time records of timing (may be
// null).
void hud_draw_overlay(int slot, FrameTiming* timing);
// The pit-board panel at the bottom-left corner and the lapping banner; hud_draw_race
// calls it for a slot with a bike.
void hud_draw_position_panel(int slot);
// A ring sector as a quad strip at z = 0 of the current matrix: angles (rad) from +y
// toward +x, one segment per pi/31 or part of it, RGBA colours at the inner and outer edge.
// The caller sets blending and texturing.
void hud_draw_arc(float a0, float a1, float r_inner, float r_outer, const float colour_inner[4],
                  const float colour_outer[4]);
// The render statistics' maxima back to 0 (the console's "renderstats").
void hud_reset_render_stats();

// Where the HUD's texts go instead of the font, for tests and tools: each text with the
// left end of its line's bottom and its line height, in view units at z = -1, its colour
// and whether it has a shadow. While a sink is set no text is drawn (the shapes still are).
// Null puts the font back; the sink is copied.
struct HudText {
    const char* text;
    float x, y, height;
    float colour[4];
    int shadowed;
};
struct HudTextSink {
    void* user;
    void (*text)(void* user, const HudText& text);
};
void hud_set_text_sink(const HudTextSink* sink);

// An untextured rectangle from (x0, y0) to (x1, y1) at z = 0 of the current matrix, in
// colour (r, g, b, a), blended with (source alpha, one minus source alpha). Blending is
// off again afterwards; texturing is left as the caller had it, apart from being off
// while the rectangle is drawn.
void hud_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);

struct Bike;
struct ClassificationEntry;

enum {
    // Room for " number " (a number of up to 7 characters) for 39 riders ahead, and the NUL.
    HUD_BANNER_SIZE = 39 * 9 + 1,
    HUD_MESSAGE_LINES = 1000, // the message ring
};

// ---- the values shown, as pure functions -------------------------------------------------
// Seconds as M:SS.t ("%d:%02d.%d") and M:SS.mmm ("%d:%02d.%03d"), from int(seconds x 1000)
// ms; size includes the NUL.
void hud_format_time_tenths(char* out, int size, float seconds);
void hud_format_time_thousandths(char* out, int size, float seconds);
// The best lap of a bike: the lap k among 2..completed laps with the smallest non-zero lap
// time (lap 1, from the gate, never counts; a tie keeps the earlier lap). 0 when there is
// none; *seconds (may be null) gets its time, or 0.
int hud_best_lap(const Bike* bike, float* seconds);
// The gap in ticks of classification entry p (0 = leader) of count entries: the other
// rider's tick minus this one's, the other being the entry ahead, or the second for the
// leader, at the last gate both have passed. 0 with fewer than two riders, an entry without
// a bike or a tick below 1. riders: the slot table.
int hud_gap_ticks(const ClassificationEntry* entries, int count, int p, Bike* const* riders);
// Completed laps shown for a gate count: 0 before the first lap's gates.
int hud_laps_from_gates(int gates, int first_lap_gates, int lap_gates);
// The race title's two lines (the second may come back empty) and its alpha at sim_tick:
// opaque until 2 s, fading during the third second, 0 (not drawn) from 3 s on. With a
// series event name (non-null) that name alone is the title. size includes the NUL.
void hud_title_lines(char* line1, char* line2, int size, const char* track_name, int laps,
                     int duration_ticks, const char* series_event);
float hud_title_alpha(int sim_tick);
// The lapping banner of the rider at classification position p: " number " for every rider
// ahead who is about to lap it; out holds HUD_BANNER_SIZE bytes. 1 when non-empty.
int hud_lapping_banner(char out[HUD_BANNER_SIZE], const ClassificationEntry* entries, int p,
                       Bike* const* riders, int first_lap_gates, int lap_gates);
// The tachometer needle's clockwise turn in degrees: 0 (straight up) at 8,000 rpm, -135 at 0
// and +135 at 16,000.
float hud_needle_degrees(float rpm);
// The shifter atlas cell (3 x 3) of gear index g (0 = first).
void hud_gear_cell(int g, int* column, int* row);
// The lean indicator's ring sector for a lean (rad, + to the left): angles from +y toward
// +x and whether it is drawn red (beyond pi/5). 0 when the sector is empty.
int hud_lean_sector(float lean, float* a0, float* a1, int* red);
// The frame-rate figure from the longest frame (s) since the last overlay; 0 until a frame
// has been measured.
int hud_fps(float frame_time_max);
// Whether a finished entry was penalized for cutting the track: its bike's own tick at its
// last gate is earlier than the entry's recorded tick. A rider who has passed no gate never
// is. laps_off (completed laps of the bike minus those of the entry) and seconds (the time
// added) may be null.
int hud_penalty(const ClassificationEntry& entry, const Bike* bike, int first_lap_gates, int lap_gates,
                int* laps_off, float* seconds);
// The message ring line shown i lines back from next (i >= 1): (next - i) modulo 1000,
// never negative.
int hud_message_line(int next, int i);
