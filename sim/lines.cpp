/*
 * Keeps the table of recorded paths for the track's segments, with their samples, times and test
 * results, and loads, ranks, thins out and saves it. lines_load empties the table and refills it
 * through lines_read_slot; lines_save writes the same text layout back through a SaveFile. To make
 * room in a row, lines_prune_row counts which paths cross, drops the most crossed one and then the
 * one lines_pick_victim expects to be slowest. A slot owns its sample array and counts as used
 * only while sample_count is above 0. The table, the segment counts and the id counter are globals
 * used here without any locking.
 */
#include "sim/lines.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data_name.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "sim/racing_line.h"
#include "terrain/timing_gates.h"

const char* const lines_file_names[LINES_LEVELS] = { "lines_novice", "lines_amateur", "lines_expert" };

namespace {

int saturate(int64_t v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// The expected time without saturation: a file may hold any time, and the victim search
// scales it again.
int64_t expected_time(const LineSlot* s)
{
    const int64_t failures = s->failures;
    // The mean time plus the failure share of the penalty: sum_b 3000 over 3 tests with 1 failure
    // gives 1000 plus a quarter of LINES_FAILURE_TICKS.
    if (s->tests > 0)
        return (int64_t)s->sum_b / s->tests + (LINES_FAILURE_TICKS * failures) / (s->tests + failures);
    // An untested line is rated a quarter slower than its recording, so 800 becomes 1000, and
    // takes the full penalty once it has failed at all. The cast comes first because time_b * 5
    // could overflow an int.
    return (int64_t)s->time_b * 5 / 4 + (failures > 0 ? LINES_FAILURE_TICKS : 0);
}

float distance_between(const LineSample& a, const LineSample& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool sample_is_finite(const LineSample& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.speed)
           && std::isfinite(p.roll);
}

int read_sample(Stream* s, LineSample* p)
{
    // Anything short of five converted values means the text no longer matches the layout.
    return stream_scanf(s, " [ %f %f %f ] %f %f ", &p->x, &p->y, &p->z, &p->speed, &p->roll) == 5;
}

// Large counts of old files are brought down so that the mean times stay.
void scale_down(LineSlot* slot)
{
    // A round halves the tests and shrinks both sums with them: 9 tests with a sum of 900 become 4
    // tests with 900 / 9 * 4 = 400, still a mean of 100. Dividing before multiplying keeps the
    // product inside an int, at the cost of the remainder.
    for (int i = 0; i < 17 && (slot->sum_b > LINES_SUM_MAX || slot->tests > LINES_TESTS_MAX
                               || slot->failures > LINES_TESTS_MAX); ++i) {
        const int h = slot->tests / 2;
        // With 0 or 1 tests the half is 0, which would lose the mean, so the sums are left to the
        // caps after the loop.
        if (h > 0) {
            slot->sum_a = slot->sum_a / slot->tests * h;
            slot->sum_b = slot->sum_b / slot->tests * h;
            slot->tests = h;
        }
        slot->failures /= 2;
    }
    // The caps catch what halving could not bring down, such as a single test whose sum is over
    // the limit; here the mean does change.
    if (slot->sum_a > LINES_SUM_MAX)
        slot->sum_a = LINES_SUM_MAX;
    if (slot->sum_b > LINES_SUM_MAX)
        slot->sum_b = LINES_SUM_MAX;
    if (slot->tests > LINES_TESTS_MAX)
        slot->tests = LINES_TESTS_MAX;
    if (slot->failures > LINES_TESTS_MAX)
        slot->failures = LINES_TESTS_MAX;
}

// One sample as "[%f %f %f] %f %f\n" would print it. A full table holds about a million
// samples, and printf's own conversion made saving them take a second.
void append_sample(std::string* out, const LineSample& p)
{
    // The longest finite float in this format takes 47 characters (sign, 39 digits, point, 6
    // decimals), so 64 for each value leaves room for the brackets and spaces.
    char line[5 * 64];
    char* at = line;
    char* const end = line + sizeof line;
    const float values[5] = { p.x, p.y, p.z, p.speed, p.roll };
    *at++ = '[';
    for (int i = 0; i < 5; ++i) {
        at = std::to_chars(at, end, (double)values[i], std::chars_format::fixed, 6).ptr;
        *at++ = i == 2 ? ']' : i == 4 ? '\n' : ' ';
        if (i == 2)
            *at++ = ' ';
    }
    out->append(line, (size_t)(at - line));
}

std::string lines_target(int level)
{
    const char* user = vfs_data_folder(0);
    // Without a user folder, or with a track name that data_name_is_safe refuses, the result is
    // empty and lines_save stops before opening a file.
    if (!user || !current_track || !data_name_is_safe(current_track))
        return std::string();
    return std::string(user) + current_track + "/" + lines_file_names[level];
}

} // namespace

int lines_segment_row(int s)
{
    if (s < 0 || !line_slots)
        return -1;
    int row = s;
    // Later laps share the rows of the first full lap: with first_lap_segments 10 and lap_segments
    // 8, segment 21 maps to 10 + 11 % 8 = 13, the same row as segment 13.
    if (s >= first_lap_segments) {
        if (lap_segments <= 0)
            return -1;
        row = first_lap_segments + (s - first_lap_segments) % lap_segments;
    }
    return row < line_segment_rows ? row : -1;
}

LineSlot* lines_row(int row)
{
    if (!line_slots || row < 0 || row >= line_segment_rows)
        return nullptr;
    return line_slots + (size_t)row * LINE_SLOTS_PER_SEGMENT;
}

// Id 0 is what a cleared slot carries, so it is refused rather than matched.
LineSlot* lines_find_slot(int row, int id)
{
    LineSlot* slots = lines_row(row);
    if (!slots || id == 0)
        return nullptr;
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i)
        if (slots[i].sample_count > 0 && slots[i].id == id)
            return &slots[i];
    return nullptr;
}

// The slot must be initialised already, because its old samples pointer is freed. They go through
// free, so whoever fills a slot has to allocate them to match.
void lines_slot_clear(LineSlot* slot)
{
    free(slot->samples);
    slot->samples = nullptr;
    slot->sample_count = 0;
    slot->time_a = slot->time_b = LINES_NO_TIME;
    slot->tests = 0;
    slot->minimum_a = slot->minimum_b = LINES_NO_TIME;
    slot->sum_a = slot->sum_b = 0;
    slot->failures = 0;
    slot->id = 0;
}

void lines_clear_all()
{
    if (!line_slots)
        return;
    for (int i = 0; i < line_segment_rows * LINE_SLOTS_PER_SEGMENT; ++i)
        lines_slot_clear(&line_slots[i]);
}

int lines_expected_time(const LineSlot* slot)
{
    return saturate(expected_time(slot));
}

// Returns the used slot with the highest expected time, or -1 when none may be dropped. On equal
// times the lowest index stays the victim.
int lines_pick_victim(const LineSlot row[])
{
    int64_t e[LINE_SLOTS_PER_SEGMENT];
    int good = 0;
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
        e[i] = expected_time(&row[i]);
        // Untested and empty slots have 0 failures and 0 tests, so they do not count as good.
        good += row[i].failures < row[i].tests;
    }
    // A line unlike the others is worth more.
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
        if (row[i].sample_count <= 0)
            continue;
        bool alone = true;
        // Only the first samples are compared: two paths that start less than 2 units apart count
        // as alike, however they go on.
        for (int j = 0; j < LINE_SLOTS_PER_SEGMENT && alone; ++j)
            if (j != i && row[j].sample_count > 0 && distance_between(row[i].samples[0], row[j].samples[0]) < 2.0f)
                alone = false;
        // The quarter off makes a lone line look faster and so harder to drop: 1200 counts as 900
        // and survives against a 1000 that has company.
        if (alone)
            e[i] = e[i] * 3 / 4;
    }
    int victim = -1;
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
        if (row[i].sample_count <= 0)
            continue;
        // While the row has fewer than 23 good lines they are all protected, and only untested or
        // mostly failing ones can be chosen.
        if (good < 23 && row[i].failures < row[i].tests)
            continue;
        if (victim < 0 || e[i] > e[victim])
            victim = i;
    }
    return victim;
}

// Tells only whether c and d lie on different sides of the endless line through a and b, seen in
// the x/z plane. With a (0,0), b (2,0), c (1,1) and d (1,-1) the areas are 2 and -2, so it is
// true. A real crossing needs a second call with the pairs swapped, as lines_paths_cross makes. A
// point exactly on the line counts with the positive side.
bool lines_segments_cross(const float a[3], const float b[3], const float c[3], const float d[3])
{
    const float bx = b[0] - a[0], bz = b[2] - a[2];
    const float area_c = bx * (c[2] - a[2]) - bz * (c[0] - a[0]);
    const float area_d = bx * (d[2] - a[2]) - bz * (d[0] - a[0]);
    return (area_c >= 0.0f) != (area_d >= 0.0f);
}

bool lines_paths_cross(const LineSlot& a, const LineSlot& b)
{
    if (a.sample_count < 2 || b.sample_count < 2)
        return false;
    for (int i = 0; i + 1 < a.sample_count; ++i) {
        // Reads x, y and z as an array of three floats, so these members of LineSample must stay
        // adjacent and in this order.
        const float* p = &a.samples[i].x;
        const float* q = &a.samples[i + 1].x;
        for (int j = 0; j + 1 < b.sample_count; ++j) {
            const float* r = &b.samples[j].x;
            const float* t = &b.samples[j + 1].x;
            if (lines_segments_cross(p, q, r, t) && lines_segments_cross(r, t, p, q))
                return true;
        }
    }
    return false;
}

namespace {

// One piece of a path between two consecutive samples, with its box in the x/z plane.
struct PathPiece {
    // Both ends point into the slot's own samples, so a piece is valid only while the row is left
    // unchanged.
    const float* a;
    const float* b;
    float x0, x1, z0, z1;
    int slot;
};

bool pieces_cross(const PathPiece& p, const PathPiece& q)
{
    // The cheap box test goes first; boxes that merely touch still go on to the side tests.
    if (p.x1 < q.x0 || q.x1 < p.x0 || p.z1 < q.z0 || q.z1 < p.z0)
        return false;
    return lines_segments_cross(p.a, p.b, q.a, q.b) && lines_segments_cross(q.a, q.b, p.a, p.b);
}

} // namespace

// A count is the number of other paths that cross this one, not the number of crossing points: two
// paths that weave through each other five times add 1 to each.
void lines_count_crossings(const LineSlot row[], int counts[LINE_SLOTS_PER_SEGMENT])
{
    constexpr int N = LINE_SLOTS_PER_SEGMENT;
    for (int i = 0; i < N; ++i)
        counts[i] = 0;
    // Testing every piece against every other piece of a full row of long paths costs
    // minutes: the pieces are binned in a grid whose cells are no smaller than the longest
    // piece, so only pieces that share a cell are compared.
    std::vector<PathPiece> pieces;
    float x0 = INFINITY, x1 = -INFINITY, z0 = INFINITY, z1 = -INFINITY, longest = 0;
    for (int i = 0; i < N; ++i) {
        const LineSlot& l = row[i];
        if (l.sample_count < 2)
            continue;
        for (int k = 0; k + 1 < l.sample_count; ++k) {
            const float* a = &l.samples[k].x;
            const float* b = &l.samples[k + 1].x;
            const PathPiece p{ a, b, std::fmin(a[0], b[0]), std::fmax(a[0], b[0]), std::fmin(a[2], b[2]),
                               std::fmax(a[2], b[2]), i };
            // The negated form also drops a NaN extent, which is what two samples at the same
            // infinity give.
            if (!(p.x1 - p.x0 < 1e9f && p.z1 - p.z0 < 1e9f))
                continue; // not on any track (the file readers keep samples finite)
            pieces.push_back(p);
            x0 = std::fmin(x0, p.x0);
            x1 = std::fmax(x1, p.x1);
            z0 = std::fmin(z0, p.z0);
            z1 = std::fmax(z1, p.z1);
            longest = std::fmax(longest, std::fmax(p.x1 - p.x0, p.z1 - p.z0));
        }
    }
    if (pieces.empty())
        return;
    constexpr int MAX_CELLS = 256; // per axis
    // With a spread of 1000 and a longest piece of 3, the cell is 1000 / 256 = 3.90625. The floor
    // of 0.5 keeps the divisions below valid when all the pieces lie on one spot.
    const float cell = std::fmax(std::fmax(longest, std::fmax(x1 - x0, z1 - z0) / MAX_CELLS), 0.5f);
    const int nx = std::min(MAX_CELLS, (int)((x1 - x0) / cell) + 1);
    const int nz = std::min(MAX_CELLS, (int)((z1 - z0) / cell) + 1);
    // The far edge would fall one past the end, in that example into column 256 of 0..255, so it
    // is pulled back into the last one.
    auto column = [&](float x) { return std::min(nx - 1, (int)((x - x0) / cell)); };
    auto line = [&](float z) { return std::min(nz - 1, (int)((z - z0) / cell)); };
    std::vector<std::vector<int>> cells((size_t)nx * nz);
    // A piece is entered in every cell its box touches, so two pieces that cross are bound to meet
    // in at least one of them.
    for (int i = 0; i < (int)pieces.size(); ++i)
        for (int cz = line(pieces[i].z0); cz <= line(pieces[i].z1); ++cz)
            for (int cx = column(pieces[i].x0); cx <= column(pieces[i].x1); ++cx)
                cells[(size_t)cz * nx + cx].push_back(i);
    bool crossed[N][N] = {};
    for (const std::vector<int>& c : cells)
        for (size_t u = 0; u < c.size(); ++u) {
            const PathPiece& p = pieces[c[u]];
            for (size_t v = u + 1; v < c.size(); ++v) {
                const PathPiece& q = pieces[c[v]];
                // Pieces can share several cells and paths can cross repeatedly; the crossed
                // table, kept symmetric, makes a pair of paths count once and spares the later
                // tests. A path crossing itself is ignored.
                if (q.slot == p.slot || crossed[p.slot][q.slot] || !pieces_cross(p, q))
                    continue;
                crossed[p.slot][q.slot] = crossed[q.slot][p.slot] = true;
                counts[p.slot]++;
                counts[q.slot]++;
            }
        }
}

void lines_prune_row(LineSlot row[])
{
    int used = 0;
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i)
        used += row[i].sample_count > 0;
    // A full row of N slots gives one round, since N - 2 is already below the limit. The round may
    // free fewer than two slots: without crossings the first removal is skipped, and
    // lines_pick_victim may find nothing.
    for (; used >= LINE_SLOTS_PER_SEGMENT - 1; used -= 2) {
        int crossings[LINE_SLOTS_PER_SEGMENT];
        lines_count_crossings(row, crossings);
        // The most crossed path goes; of equals, the one whose robots did best or, untested,
        // whose recording was quickest.
        int worst = -1;
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
            if (crossings[i] < 1)
                continue;
            bool wins = worst < 0 || crossings[i] > crossings[worst];
            if (!wins && crossings[i] == crossings[worst]) {
                const LineSlot& a = row[worst];
                const LineSlot& b = row[i];
                // A tested path beats an untested one, and among tested ones the lower mean wins:
                // 900 over 3 tests (300) goes before 800 over 2 (400).
                wins = (b.tests > 0 && a.tests == 0) || (b.tests > 0 && a.tests > 0 && b.sum_b / b.tests < a.sum_b / a.tests)
                       || (b.tests == 0 && a.tests == 0 && b.time_b < a.time_b);
            }
            if (wins)
                worst = i;
        }
        if (worst >= 0)
            lines_slot_clear(&row[worst]);
        // Chosen after the crossed path is cleared, so that slot is skipped and no longer affects
        // the good count or the lone-line discount.
        const int victim = lines_pick_victim(row);
        if (victim >= 0)
            lines_slot_clear(&row[victim]);
    }
}

// The result says whether the stream can still be followed, not whether the slot was filled: 1
// also covers a slot that was read past and left empty. A null slot reads the text and stores
// nothing.
int lines_read_slot(Stream* s, LineSlot* slot)
{
    int count, time_a, time_b, tests, minimum_a, minimum_b, sum_a, sum_b, failures;
    if (stream_scanf(s, " %d %d %d %d %d %d %d %d %d ", &count, &time_a, &time_b, &tests, &minimum_a,
                     &minimum_b, &sum_a, &sum_b, &failures) != 9)
        return 0;
    // The count comes from the file and sizes the allocation, so it is checked first.
    if (count < 0 || count > LINES_MAX_SAMPLES) {
        talc_log_printf("lines: a slot of %d samples; the rest of the file is not read\n", count);
        return 0;
    }
    // Negative counts or sums would turn the expected times upside down; the slot is read
    // past and left empty, so the slots after it are still read.
    bool sound = tests >= 0 && failures >= 0 && sum_a >= 0 && sum_b >= 0;
    LineSample* samples = slot && count > 0
                              ? static_cast<LineSample*>(mem_alloc_or_die(sizeof(LineSample) * (size_t)count))
                              : nullptr;
    LineSample dropped;
    for (int i = 0; i < count; ++i) {
        LineSample* p = samples ? &samples[i] : &dropped;
        if (!read_sample(s, p)) {
            free(samples);
            if (slot)
                lines_slot_clear(slot); // never a count without its samples
            return 0;
        }
        sound = sound && sample_is_finite(*p);
    }
    // With a null slot no array was allocated, so there is nothing to free.
    if (!slot)
        return 1;
    if (!sound) {
        free(samples);
        talc_log_printf("lines: a slot with negative counts or values that are not finite is left out\n");
        lines_slot_clear(slot);
        return 1;
    }
    // The old samples are replaced only now that the new ones are complete; from here the slot
    // owns the array.
    free(slot->samples);
    slot->samples = samples;
    slot->sample_count = count;
    slot->time_a = time_a;
    slot->time_b = time_b;
    slot->tests = tests;
    slot->minimum_a = minimum_a;
    slot->minimum_b = minimum_b;
    slot->sum_a = sum_a;
    slot->sum_b = sum_b;
    slot->failures = failures;
    // The file holds no id, so a loaded line takes the next one from the counter.
    slot->id = ++line_id_counter;
    scale_down(slot);
    return 1;
}

// The table is emptied before anything is checked, so a failed load leaves no lines of an earlier
// track or level. Returns the number of slots filled.
int lines_load(int level)
{
    lines_clear_all();
    if (level < 0 || level >= LINES_LEVELS || !line_slots || !current_track)
        return 0;
    const std::string name = std::string("@") + current_track + "/" + lines_file_names[level];
    Stream* s = stream_open(name.c_str(), "rb");
    if (!s)
        return 0;
    int rows = 0, filled = 0;
    // The row count must equal the table's, which also guarantees that lines_row gives a valid row
    // for every index below.
    if (stream_scanf(s, "ct03 %d", &rows) != 1 || rows != line_segment_rows) {
        stream_close(s);
        return 0;
    }
    bool followed = true;
    for (int row = 0; row < rows && followed; ++row) {
        int n = 0;
        if (stream_scanf(s, " %d", &n) != 1)
            break;
        if (debug_level)
            talc_log_printf("%d: %d\n", row, n);
        if (n < 0 || n > LINES_MAX_ROW_SLOTS) {
            talc_log_printf("lines: a row of %d slots; the rest of the file is not read\n", n);
            break;
        }
        LineSlot* slots = lines_row(row);
        for (int i = 0; i < n && followed; ++i) {
            // Slots beyond the table's width are still read, into nothing, so that the next row
            // starts at the right place in the stream.
            LineSlot* slot = i < LINE_SLOTS_PER_SEGMENT ? &slots[i] : nullptr;
            // Once a slot cannot be followed both loops end, because the numbers after it would be
            // taken for the wrong fields. Lines read up to then are kept.
            followed = lines_read_slot(s, slot);
            filled += slot && slot->sample_count > 0;
        }
    }
    stream_close(s);
    return filled;
}

int lines_save(int level)
{
    if (!learning_enabled || !line_slots || level < 0 || level >= LINES_LEVELS)
        return 0;
    const std::string target = lines_target(level);
    if (target.empty())
        return 0;
    SaveFile f;
    if (!save_file_open(&f, target.c_str())) {
        msg_postf("Can't open '%s'\n", lines_file_names[level]);
        return 0;
    }
    // The first failed write turns ok to 0 and ends both loops, but the file is still passed to
    // the check and commit at the end.
    int ok = stream_printf(f.stream, "ct03 %d\n", line_segment_rows) > 0;
    for (int row = 0; row < line_segment_rows && ok; ++row) {
        const LineSlot* slots = lines_row(row);
        int n = 0;
        // This must count by the same test that the writing loop uses to skip slots, or the reader
        // would lose its place.
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i)
            n += slots[i].sample_count > 0;
        ok = stream_printf(f.stream, "%d\n", n) > 0;
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT && ok; ++i) {
            const LineSlot& l = slots[i];
            if (l.sample_count <= 0)
                continue;
            ok = stream_printf(f.stream, "%d %d %d %d %d %d %d %d %d\n", l.sample_count, l.time_a, l.time_b,
                               l.tests, l.minimum_a, l.minimum_b, l.sum_a, l.sum_b, l.failures) > 0;
            std::string text;
            for (int k = 0; k < l.sample_count; ++k)
                append_sample(&text, l.samples[k]);
            // A slot's samples go out in one write, and a short write counts as a failure.
            ok = stream_write(f.stream, text.data(), (int)text.size()) == (int)text.size();
        }
    }
    // The running result is handed over before the commit, whose return value alone decides
    // between 1 and the error message.
    save_file_check(&f, ok);
    if (save_file_commit(&f))
        return 1;
    msg_postf("Error writing '%s'\n", lines_file_names[level]);
    return 0;
}
