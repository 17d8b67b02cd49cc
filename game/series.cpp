/*
 * Loads championship descriptions and keeps their standings. series_load_all parses the accepted
 * files into series_list, replays their saved positions and ranks the rounds; after a race
 * series_record_placings adds one moto, recomputes the rounds and rewrites the standings. The
 * saved file holds finishing positions alone, so points and round ranks are derived again from
 * them. Positions have to stay within 0..N for N opponents, because series_compute_rounds uses
 * them to index the points tables.
 */
#include "game/series.h"

#include "engine/data_name.h"
#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "terrain/track_list.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

PointsSeries* series_list = nullptr;
int series_count = 0;
int series_active = -1;
int series_moto = -1;
MenuPage series_menu_rows;

namespace {

const char* const skill_names[] = { "Novice", "Amateur", "Expert" };

// Ticks of sim_step in one minute; minutes whose ticks would not fit an int are refused.
constexpr int TICKS_PER_MINUTE = 60 * 128;
// Laps whose gate arithmetic (laps times gates of a lap, under 65,536) stays in an int.
constexpr int LAPS_MAX = 32767;

// One text item: a double-quoted string of up to 1023 characters without quotes inside,
// or a single word of up to 1023 characters. 0 at the end of the data or when too long.
int read_text(Stream* s, std::string* out)
{
    int c;
    do
        c = stream_getc(s);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v');
    if (c < 0)
        return 0;
    out->clear();
    if (c == '"') {
        for (;;) {
            c = stream_getc(s);
            // The length test comes after reading, so a closing quote right after 1023 characters
            // still ends the text, while another character there fails it.
            if (c < 0 || out->size() == SERIES_TEXT_MAX)
                return c == '"';
            if (c == '"')
                return 1;
            out->push_back(char(c));
        }
    }
    while (c >= 0 && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
        if (out->size() == SERIES_TEXT_MAX)
            return 0;
        out->push_back(char(c));
        c = stream_getc(s);
    }
    return 1;
}

int read_int(Stream* s, int* v)
{
    return stream_scanf(s, "%d", v) == 1;
}

// Stops at the first bad number, leaving the earlier ones written; n of 0 reads nothing and
// succeeds.
int read_ints(Stream* s, int* v, int n)
{
    for (int i = 0; i < n; i++)
        if (!read_int(s, &v[i]))
            return 0;
    return 1;
}

// Reads the items in file order: title, opponent count, skill word, opponent numbers, moto count,
// then the motos. On failure it returns with s partly filled, and series_parse frees the motos.
int parse_series(Stream* f, const char* name, PointsSeries* s)
{
    std::string text;
    if (!read_text(f, &text))
        return 0;
    s->title = string_intern(text.c_str());
    if (debug_level)
        talc_log_printf("series %s (%s)\n", name, s->title);
    int n;
    if (!read_int(f, &n) || !read_text(f, &text))
        return 0;
    // N + 1 riders must fit the start gate; a negative N would index before the tables.
    if (n < 0 || n + 1 > MAX_RIDERS) {
        talc_log_printf("Series %s: %d opponents\n", name, n);
        return 0;
    }
    s->opponent_count = n;
    // A word that matches no skill name leaves the series at Expert.
    s->skill = 2;
    for (int k = 0; k < 3; k++)
        if (text == skill_names[k])
            s->skill = k;
    if (!read_ints(f, s->opponent_numbers, n))
        return 0;
    int m;
    if (!read_int(f, &m))
        return 0;
    if (m < 0 || m > SERIES_MAX_MOTOS) {
        talc_log_printf("Series %s: %d motos\n", name, m);
        return 0;
    }
    s->moto_count = m;
    s->motos = static_cast<SeriesMoto*>(mem_alloc_or_die(sizeof(SeriesMoto) * size_t(m > 0 ? m : 1)));
    memset(s->motos, 0, sizeof(SeriesMoto) * size_t(m > 0 ? m : 1));
    for (int i = 0; i < m; i++) {
        SeriesMoto& moto = s->motos[i];
        if (!read_text(f, &text))
            return 0;
        moto.title = string_intern(text.c_str());
        if (!read_text(f, &text))
            return 0;
        if (debug_level)
            talc_log_printf("  event %s (%s)\n", text.c_str(), moto.title);
        moto.track = track_list_find(text.c_str());
        if (moto.track < 0)
            return 0;
        if (!read_int(f, &moto.minutes) || !read_int(f, &moto.laps))
            return 0;
        // At 7,680 ticks a minute, 279,620 minutes still fit an int and 279,621 would overflow it.
        if (moto.minutes < 0 || moto.minutes > INT_MAX / TICKS_PER_MINUTE || moto.laps < 0
            || moto.laps > LAPS_MAX) {
            talc_log_printf("Series %s: moto of %d minutes and %d laps\n", name, moto.minutes,
                            moto.laps);
            return 0;
        }
        if (!read_ints(f, moto.moto_points, MAX_RIDERS) || !read_ints(f, moto.round_points, MAX_RIDERS))
            return 0;
        for (int r = 0; r < MAX_RIDERS; r++) {
            // Until standings are read, every rider counts as not placed, which is position N.
            moto.position[r] = n;
            moto.round_position[r] = -1;
        }
    }
    return 1;
}

void free_series(PointsSeries* s)
{
    free(s->motos);
    s->motos = nullptr;
}

} // namespace

int series_parse(const char* name, PointsSeries* s)
{
    // Clearing first makes motos null, so free_series can run even when the title already fails to
    // read.
    memset(s, 0, sizeof *s);
    Stream* f = stream_open((std::string("@") + name).c_str(), "rb");
    if (!f)
        return 0;
    int ok = parse_series(f, name, s);
    stream_close(f);
    if (!ok) {
        free_series(s);
        return 0;
    }
    // A file "cup.series" gets the standings name "@cup.series_standings".
    s->standings = string_intern((std::string("@") + name + "_standings").c_str());
    return 1;
}

void series_read_standings(PointsSeries* s)
{
    s->completed = 0;
    Stream* f = stream_open(s->standings, "rb");
    if (!f)
        return;
    const int riders = s->opponent_count + 1;
    for (int m = 0; m < s->moto_count; m++) {
        // The numbers go into a local array first, so a broken row leaves the moto's positions
        // untouched. With three opponents, 2 1 4 3 becomes 1, 0, 3, 2.
        int positions[MAX_RIDERS];
        int whole = read_ints(f, positions, riders);
        for (int i = 0; whole && i < riders; i++)
            whole = positions[i] >= 1 && positions[i] <= riders;
        if (!whole)
            break;
        for (int i = 0; i < riders; i++)
            s->motos[m].position[i] = positions[i] - 1;
        s->completed++;
    }
    stream_close(f);
}

// Totals run over the motos since the last round closed, and ranks are set in the moto that closes
// one. With 25 and 22 points for the first two places, two riders who swap places both reach 47,
// and the one ahead in the closing moto ranks first.
void series_compute_rounds(PointsSeries* s)
{
    const int riders = s->opponent_count + 1;
    long long total[MAX_RIDERS] = {};
    for (int m = 0; m < s->completed; m++) {
        SeriesMoto& moto = s->motos[m];
        for (int i = 0; i < riders; i++) {
            total[i] += moto.moto_points[moto.position[i]];
            moto.round_position[i] = -1;
        }
        if (moto.round_points[0] == 0)
            continue;
        int order[MAX_RIDERS];
        for (int i = 0; i < riders; i++)
            order[i] = i;
        // If the positions are equal too, as for riders not placed, the stable sort keeps index
        // order, so the player at index N comes last of them.
        std::stable_sort(order, order + riders, [&](int a, int b) {
            if (total[a] != total[b])
                return total[a] > total[b];
            return moto.position[a] < moto.position[b];
        });
        for (int k = 0; k < riders; k++) {
            // order goes from rank to rider and round_position from rider to rank: order 2, 0, 1
            // gives rider 2 rank 0.
            moto.round_position[order[k]] = k;
            total[order[k]] = -1000000; // the next round's totals start afresh
        }
    }
}

void series_free_all()
{
    for (int i = 0; i < series_count; i++)
        free_series(&series_list[i]);
    free(series_list);
    series_list = nullptr;
    series_count = 0;
}

void series_load_all()
{
    series_free_all();
    const char* const* names = vfs_list_files();
    // The first pass counts the names ending in .series to size the array, and the second fills
    // it. Refused files leave unused records at the end.
    int candidates = 0;
    for (int i = 0; names && names[i]; i++) {
        size_t n = strlen(names[i]);
        candidates += n > 7 && strcmp(names[i] + n - 7, ".series") == 0;
    }
    series_list = static_cast<PointsSeries*>(
        mem_alloc_or_die(sizeof(PointsSeries) * size_t(candidates > 0 ? candidates : 1)));
    for (int i = 0; names && names[i]; i++) {
        const char* name = names[i];
        size_t n = strlen(name);
        if (n <= 7 || strcmp(name + n - 7, ".series") != 0)
            continue;
        // Its standings are written beside it in the user's folder.
        if (!data_name_is_safe(name)) {
            talc_log_printf("Series file name '%s' refused\n", name);
            continue;
        }
        // A file that fails to parse doesn't advance series_count, so the next one is parsed into
        // the same record.
        PointsSeries& s = series_list[series_count];
        if (!series_parse(name, &s))
            continue;
        series_read_standings(&s);
        series_compute_rounds(&s);
        series_count++;
    }
    series_active = -1;
    series_moto = -1;
    series_menu_rows.page = 0;
    for (int r = 0; r < MENU_PAGE_ROWS; r++)
        series_menu_rows.rows[r] = SettingButton{ r < series_count ? series_list[r].title : nullptr, { -1, -1, -1, -1 } };
}

int series_write_standings(const PointsSeries* s)
{
    const char* user = vfs_data_folder(0);
    SaveFile f;
    // standings + 1 skips the "@", and the folder text has to end in its own separator.
    if (!user || !save_file_open(&f, (std::string(user) + (s->standings + 1)).c_str())) {
        talc_log_printf("Can't write '%s'\n", s->standings);
        return 0;
    }
    int ok = 1;
    for (int m = 0; m < s->completed; m++) {
        for (int i = 0; i <= s->opponent_count; i++)
            ok &= stream_printf(f.stream, "%d ", s->motos[m].position[i] + 1) > 0;
        ok &= stream_putc(f.stream, '\n');
    }
    save_file_check(&f, ok);
    if (save_file_commit(&f))
        return 1;
    talc_log_printf("Can't write '%s'; the old standings are kept\n", s->standings);
    return 0;
}

// Riders who take no place stay at N and those behind close up: if an opponent leads, a bike
// outside the series is second and the player third, the opponent gets 0 and the player 1. Once a
// moto is recorded, the result reports just the file write; the moto counts as completed in memory
// either way.
int series_record_placings(PointsSeries* s, const SeriesPlacing* order, int count)
{
    series_active = -1;
    series_moto = -1;
    if (s->completed >= s->moto_count) {
        talc_log_printf("Series '%s' has no moto left to record\n", s->title);
        return 0;
    }
    SeriesMoto& moto = s->motos[s->completed];
    const int n = s->opponent_count;
    // Each rider index takes one place at most, so positions stay within 0..N even when
    // two bikes carry the same number.
    bool placed[MAX_RIDERS] = {};
    for (int i = 0; i <= n; i++)
        moto.position[i] = n;
    int place = 0;
    for (int e = 0; e < count; e++) {
        if (order[e].local && order[e].local_placed && !placed[n]) {
            moto.position[n] = place++;
            placed[n] = true;
        }
        for (int o = 0; o < n; o++) {
            char number[16];
            snprintf(number, sizeof number, "%d", s->opponent_numbers[o]);
            if (order[e].number && strcmp(number, order[e].number) == 0) {
                if (!placed[o]) {
                    moto.position[o] = place++;
                    placed[o] = true;
                }
                break;
            }
        }
    }
    // The count grows before the next two calls because both loop up to it.
    s->completed++;
    series_compute_rounds(s);
    return series_write_standings(s);
}
