/*
 * Records the race into a demo file and plays such files back onto the bikes of remote slots.
 * Recording fixes a list of slots, writes the text header from it, then appends one frame per
 * listed slot at each call until the recording is finished. Playback parses the header into the
 * shared demo and race states, after which each tick's frames are handed out in slot order. The
 * reader tells frames apart by their order alone, so both sides depend on that order and on a
 * constant byte count per tick, which seeking also uses to compute file offsets.
 */
#include "game/demo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data_name.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "game/frame_history.h"
#include "game/net_client.h"
#include "game/race_results.h"
#include "game/race_links.h"
#include "sim/bike.h"
#include "sim/sim_world.h"
#include "terrain/track_list.h"

DemoState demo;

namespace {

constexpr const char* default_demo = "@demos/default.qbdemo";
constexpr int online_delay = 127; // ticks: online demos show the race this late

void (*tick_function)() = nullptr;

bool online()
{
    return net_connect_address != nullptr;
}

// A graphics name from a demo: only an "@" data name that stays inside the data folders.
const char* graphics_name(const char* text)
{
    if (text[0] != '@' || !data_name_is_safe(text))
        return nullptr;
    return string_intern(text);
}

// One header line into buffer; its length, or -1 when it does not end in a line feed.
int read_line(Stream* s, char* buffer, bool need_line_feed)
{
    // The size passed is fixed, so every caller's buffer must hold DEMO_LINE_MAX + 1 bytes,
    // terminator included.
    if (!stream_gets(s, buffer, DEMO_LINE_MAX + 1))
        return -1;
    const int n = (int)strlen(buffer);
    if (need_line_feed && (n == 0 || buffer[n - 1] != '\n'))
        return -1;
    return n;
}

// Splits the line in place at each '|', so the caller's buffer is changed. Trailing fields may be
// missing and stay null; an empty field or one without the "@" also ends as null, except the bike
// name, which is taken as it stands. For example "a|@b||@c" gives bike "a", body "@b", no bike
// graphics, wheels "@c" and no helmet.
void read_rider(char* line, DemoRider* r)
{
    line[strcspn(line, "\n")] = 0;
    const char* field[5] = {};
    char* p = line;
    for (int i = 0; i < 5 && p; i++) {
        field[i] = p;
        p = strchr(p, '|');
        if (p)
            *p++ = 0;
    }
    r->bike = string_intern(field[0]);
    r->rider_body = field[1] ? graphics_name(field[1]) : nullptr;
    r->bike_graphics = field[2] ? graphics_name(field[2]) : nullptr;
    r->wheel_graphics = field[3] ? graphics_name(field[3]) : nullptr;
    r->helmet = field[4] ? graphics_name(field[4]) : nullptr;
}

// Offline, the local and robot riders are recorded, so remote slots, such as those a demo is
// driving, are left out. Online, every slot with a bike counts, except the local one while no
// start position is held.
bool recorded(int slot)
{
    if (!race.riders[slot])
        return false;
    const RiderKind k = race.rider_kind[slot];
    if (!online())
        return k == RIDER_KIND_LOCAL || k == RIDER_KIND_ROBOT;
    return !(k == RIDER_KIND_LOCAL && race_net.net_start_position == NET_NO_SLOT);
}

const char* or_empty(const char* s)
{
    return s ? s : "";
}

// Reads one tick of frames: one per remote slot with a bike, up to the demo's riders, then
// the frames of the riders left without a bike.
void read_tick()
{
    const int size = demo_frame_size(demo.demo_version);
    uint8_t frame[RIDER_FRAME_SIZE];
    int used = 0;
    for (int m = 0; m < MAX_RIDERS && used < demo.demo_riders; m++) {
        Bike* b = race.riders[m];
        if (!b || race.rider_kind[m] != RIDER_KIND_REMOTE)
            continue;
        // Counted before the read, so a rider whose frame is cut short still uses up his place and
        // is not read for again in the loop below.
        used++;
        const int got = stream_read(demo.demo_playback, frame, size);
        // Adds the bytes really read, not the frame size, so the offset matches the file position
        // even at a cut end. A refused seek returns to this offset.
        demo.demo_read_offset += got;
        if (got == size) {
            bike_apply_frame(b, frame, demo.demo_version, 1);
            race_links().set_volume(m, 1);
        } else {
            race_links().set_volume(m, 0);
            demo.demo_ended = 1;
        }
    }
    // Leftover frames are read and dropped so the next tick starts on its own first frame: with 3
    // demo riders and 2 remote bikes, one frame is skipped here each tick.
    for (; used < demo.demo_riders; used++)
        demo.demo_read_offset += stream_read(demo.demo_playback, frame, size);
}

} // namespace

int demo_frame_size(int version)
{
    return version == 4 ? RIDER_FRAME_V4_SIZE : (version == 5 ? RIDER_FRAME_SIZE : 0);
}

// ---- recording ---------------------------------------------------------------------------

void demo_start_recording()
{
    if (demo.demo_recording)
        demo_finish_recording();
    char name[DEMO_LINE_MAX + 1];
    if (race.time_trial && current_track)
        snprintf(name, sizeof name, "@%s/lastlap.qbdemo", current_track);
    else
        snprintf(name, sizeof name, "%s", default_demo);
    Stream* s = stream_open(name, "wb");
    if (!s)
        return;
    demo.demo_recording = s;
    demo.demo_recorded_count = 0;
    // The slots are chosen once, at the start. Header lines and frames both follow this list, so a
    // bike that appears later is not added and one that goes keeps its place.
    for (int m = 0; m < MAX_RIDERS; m++)
        if (recorded(m))
            demo.demo_recorded_slots[demo.demo_recorded_count++] = m;
    // The version written must agree with the frame size written per rider: version 5 goes with
    // RIDER_FRAME_SIZE. A race of 2 riders, 15360 ticks and 3 laps gives "QB05 2 15360 3 1792"
    // when the gate drops at tick 1792.
    stream_printf(s, "QB05 %d %d %d %d\n", demo.demo_recorded_count, race.race_duration_ticks, race.race_laps,
                  race.gate_drop_tick);
    stream_printf(s, "%s\n", or_empty(current_track));
    for (int i = 0; i < demo.demo_recorded_count; i++) {
        const int m = demo.demo_recorded_slots[i];
        const Bike* b = race.riders[m];
        // Each rider takes two lines, the names joined by '|' and then the number. Online the
        // names come from the peer tables, offline from the bike itself.
        if (online())
            stream_printf(s, "%s|%s|%s|%s|%s\n%s\n", or_empty(net_peers.peer_bike[m]),
                          or_empty(net_peers.peer_rider_body[m]), or_empty(net_peers.peer_bike_graphics[m]),
                          or_empty(net_peers.peer_wheel_graphics[m]), or_empty(net_peers.peer_helmet[m]),
                          net_peers.peer_number[m]);
        else
            stream_printf(s, "%s|%s|%s|%s|%s\n%s\n", or_empty(bike_get_model_name(b)),
                          or_empty(bike_get_rider_texture_name(b)), or_empty(bike_get_bike_texture_name(b)),
                          or_empty(bike_get_wheels_texture_name(b)), or_empty(bike_get_head_texture_name(b)),
                          bike_get_number(b));
    }
}

void demo_write_frames()
{
    Stream* s = demo.demo_recording;
    if (!s)
        return;
    // Online frames are taken from the history 127 ticks back, so nothing is written until tick
    // 127, which stores the frame of tick 0.
    if (online() && race.sim_tick - online_delay < 0)
        return;
    uint8_t frame[RIDER_FRAME_SIZE];
    for (int i = 0; i < demo.demo_recorded_count; i++) {
        const int m = demo.demo_recorded_slots[i];
        // Cleared for each rider, so an offline slot whose bike is gone still writes a full frame,
        // of zeros. Leaving it out would shift every later frame in the file.
        memset(frame, 0, sizeof frame);
        if (online())
            frame_history_at(m, race.sim_tick - online_delay, frame);
        else if (race.riders[m])
            bike_pack_frame(race.riders[m], frame);
        stream_write(s, frame, sizeof frame);
    }
    stream_flush(s);
}

void demo_finish_recording()
{
    if (!demo.demo_recording)
        return;
    stream_close(demo.demo_recording);
    demo.demo_recording = nullptr;
    demo.demo_recorded_count = 0;
    if (demo.demo_name[0]) {
        std::string target = std::string("@demos/") + demo.demo_name;
        vfs_rename(default_demo, target.c_str());
        // A name serves one finished recording; clearing it keeps it from being applied again to
        // the next.
        demo.demo_name[0] = 0;
    }
}

void demo_set_name(const char* name)
{
    snprintf(demo.demo_name, sizeof demo.demo_name, "%s", name ? name : "");
}

// ---- playback ----------------------------------------------------------------------------

int demo_read_header(Stream* s, DemoHeader* h)
{
    *h = DemoHeader{};
    char line[DEMO_LINE_MAX + 1];
    // Adds up the length of every header line, so at the end it is the position of the first frame
    // byte.
    long long offset = 0;
    int n = read_line(s, line, false);
    if (n < 0)
        return 0;
    offset += n;
    int version = 0, riders = 0, duration = 0, laps = 0, drop = DEMO_DEFAULT_GATE_DROP;
    // The first three numbers are required; laps and gate drop are optional and keep their
    // defaults. "QB04 2 15360" yields 3 fields: version 4, 2 riders, no laps, and a gate drop at
    // tick 1792.
    const int fields = sscanf(line, "QB%d %d %d %d %d", &version, &riders, &duration, &laps, &drop);
    if (fields < 3 || (version != 4 && version != 5)) {
        talc_log_printf("Not a demo header\n");
        return 0;
    }
    // The rider tables hold MAX_RIDERS; more (or a negative count) would overrun them.
    if (riders < 0 || riders > MAX_RIDERS) {
        talc_log_printf("Demo announces %d riders; refused\n", riders);
        return 0;
    }
    if ((n = read_line(s, line, true)) < 0)
        return 0;
    offset += n;
    line[n - 1] = 0;
    const int track = track_list_find(line);
    if (track < 0) {
        talc_log_printf("Demo names track '%.200s', which is not installed\n", line);
        return 0;
    }
    // Filled separately and copied to the caller only once every line has parsed, so a failure
    // halfway leaves the caller's header cleared.
    DemoHeader out{};
    for (int i = 0; i < riders; i++) {
        if ((n = read_line(s, line, true)) < 0)
            return 0;
        offset += n;
        read_rider(line, &out.rider[i]);
        if ((n = read_line(s, line, true)) < 0)
            return 0;
        offset += n;
        // Cuts the number at the line feed and at DEMO_NUMBER_MAX characters: "1234" is kept as
        // "123".
        const int digits = (int)strcspn(line, "\n");
        snprintf(out.rider[i].number, sizeof out.rider[i].number, "%.*s", digits < DEMO_NUMBER_MAX ? digits : DEMO_NUMBER_MAX,
                 line);
    }
    out.version = version;
    out.riders = riders;
    out.duration_ticks = duration;
    out.has_laps = fields >= 4;
    out.laps = laps;
    out.gate_drop_tick = fields >= 5 ? drop : DEMO_DEFAULT_GATE_DROP;
    // Points into the track list rather than at the line buffer, which is reused for the riders
    // and gone after the return.
    out.track = track_folders[track];
    out.data_offset = offset;
    *h = out;
    return 1;
}

int demo_open_playback()
{
    // Ends the playback under way before the new file is tried, so a failed open leaves no demo
    // playing.
    demo_close_playback();
    char name[DEMO_LINE_MAX + 1];
    if (demo_file_arg)
        snprintf(name, sizeof name, "%s", demo_file_arg);
    else if (race.time_trial && current_track)
        snprintf(name, sizeof name, "@%s/fastlap.qbdemo", current_track);
    else
        snprintf(name, sizeof name, "%s", default_demo);
    Stream* s = stream_open(name, "rb");
    if (!s)
        return 0;
    DemoHeader* h = new DemoHeader;
    const int ok = demo_read_header(s, h);
    if (ok) {
        // From here the stream belongs to the demo state and is closed by demo_close_playback; on
        // a bad header it is closed below instead.
        demo.demo_playback = s;
        demo.demo_version = h->version;
        demo.demo_riders = h->riders;
        demo.demo_data_offset = h->data_offset;
        demo.demo_read_offset = h->data_offset;
        demo.demo_track = h->track;
        memcpy(demo.demo_rider, h->rider, sizeof demo.demo_rider);
        race.race_duration_ticks = h->duration_ticks;
        // A header without laps leaves the race's own lap count in place.
        if (h->has_laps)
            race.race_laps = h->laps;
        race.gate_drop_tick = h->gate_drop_tick;
    } else {
        stream_close(s);
    }
    delete h;
    return ok;
}

void demo_close_playback()
{
    if (demo.demo_playback)
        stream_close(demo.demo_playback);
    demo.demo_playback = nullptr;
    demo.demo_riders = 0;
    demo.demo_ended = 0;
    demo.demo_track = nullptr;
    memset(demo.demo_rider, 0, sizeof demo.demo_rider);
}

void demo_play_frames()
{
    if (demo.demo_playback && demo.demo_riders > 0)
        read_tick();
}

void demo_seek(float seconds, int direction)
{
    if (!demo.demo_playback || demo.demo_recording)
        return;
    for (int m = 0; m < MAX_RIDERS; m++)
        if (race.riders[m] && race.rider_kind[m] != RIDER_KIND_REMOTE)
            return;
    const double x = (double)seconds * direction;
    // A tick beyond the clock's range lies past the end of every demo.
    const double ticks = x / sim_step;
    // Written as a negated range test so that NaN is refused too, before any conversion to int.
    // The sum is made in 64 bits, which keeps the int target below from overflowing.
    if (!(ticks > -2e9 && ticks < 2e9) || race.sim_tick + (long long)ticks > 2000000000LL)
        return;
    // Accurate skipping works forward only: it runs the tick function until the clock reaches the
    // target, with roost turned off meanwhile and restored after. Rewinding always goes through
    // the file.
    if (accurate_skip && x > 0 && tick_function) {
        const int target = race.sim_tick + (int)ticks;
        const int roost = roost_frequency;
        roost_frequency = 0;
        while (race.sim_tick < target) {
            const int before = race.sim_tick;
            tick_function();
            if (race.sim_tick == before) // a step that does not move the clock would never end
                break;
        }
        roost_frequency = roost;
        return;
    }
    // Starts two ticks early because two ticks of frames are read at the end. From tick 1000 with
    // a change of -256, n is 742, frames 742 and 743 are read, and the clock stands at 744. Near
    // the start n is held at 0, so the lowest tick reached is 2.
    int n = race.sim_tick + (int)ticks - 2;
    if (n < 0)
        n = 0;
    // In 64 bits: a long demo of many riders passes 2^31 bytes.
    const long long offset = demo.demo_data_offset
                           + (long long)n * demo.demo_riders * demo_frame_size(demo.demo_version);
    // The two frames read at the new tick must be in the file; a seek past its end (or in
    // gzip data, which cannot seek) leaves playback where it was.
    const long long tick_bytes = (long long)demo.demo_riders * demo_frame_size(demo.demo_version);
    Stream* s = demo.demo_playback;
    // Probes the last byte of the second tick. With 2 riders of 39 bytes a tick is 78 bytes, so
    // the byte tried lies 155 past the offset.
    if (!stream_seek(s, (long)(offset + (tick_bytes > 0 ? 2 * tick_bytes - 1 : 0))))
        return;
    if (tick_bytes > 0 && stream_getc(s) < 0) {
        stream_seek(s, (long)demo.demo_read_offset);
        return;
    }
    // The probe moved the file position, so it is set again to the first of the two ticks.
    stream_seek(s, (long)offset);
    demo.demo_read_offset = offset;
    const int tick = n + 2;
    if (tick < race.sim_tick) {
        for (int m = 0; m < MAX_RIDERS; m++) {
            Bike* b = race.riders[m];
            if (!b)
                continue;
            // Walks back from the newest gate and stops at the first real passage not later than
            // the new tick; entries of -1 do not stop it. Gate ticks 300, 500, -1, 900 with a new
            // tick of 600 leave a counter of 2.
            for (int g = bike_get_gate_counter(b); g > 0; g--) {
                const int t = bike_get_gate_tick(b, g - 1);
                if (t != -1 && t <= tick)
                    break;
                bike_set_gate_counter(b, g - 1);
                // With a passage taken back the results can change again, so they are no longer
                // final; the classification is redone once all bikes are handled.
                race_results_final = 0;
            }
        }
        race_update_classification();
    }
    race.sim_tick = tick;
    read_tick();
    read_tick();
}

void demo_set_tick_function(void (*tick)())
{
    tick_function = tick;
}
