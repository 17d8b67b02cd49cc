// Line slots and lines files: the expected time and the victim of a full row, crossing
// pieces, and reading and saving the files of a track in the user's folder, hostile ones
// included.
#include "sim/lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "sim/racing_line.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

LineSlot slot_with(int tests, int failures, int sum_b, int time_b = 1000)
{
    LineSlot s{};
    s.sample_count = 0;
    s.tests = tests;
    s.failures = failures;
    s.sum_b = sum_b;
    s.time_b = time_b;
    return s;
}

// A filled slot of n samples along x from x0, at speed 10.
void fill(LineSlot* s, int n, float x0, int tests = 0, int failures = 0, int sum_b = 0)
{
    lines_slot_clear(s);
    s->samples = static_cast<LineSample*>(malloc(sizeof(LineSample) * n));
    for (int i = 0; i < n; ++i)
        s->samples[i] = LineSample{ x0 + 0.5f * i, 1.25f, -2.0f * i, 10.0f + i, 0.125f };
    s->sample_count = n;
    s->time_a = 400;
    s->time_b = 900;
    s->tests = tests;
    s->failures = failures;
    s->sum_a = sum_b / 2;
    s->sum_b = sum_b;
    s->minimum_a = 300;
    s->minimum_b = 700;
    s->id = ++line_id_counter;
}

struct LinesFileTest : ::testing::Test {
    std::string folder;
    void SetUp() override
    {
        runtime_reset();
        folder = test_env_user_folder() + "/linetrack/";
        fs::create_directories(folder);
        current_track = "linetrack";
        racing_line_tables_alloc(3);
    }
    void TearDown() override
    {
        racing_line_tables_free();
        fs::remove_all(folder);
        runtime_reset();
    }
    std::string path(int level = 0) const { return folder + lines_file_names[level]; }
    void write(const std::string& text, int level = 0) const { test_env_write_file(path(level), text); }
    LineSlot& slot(int row, int i) const { return lines_row(row)[i]; }
};

// A slot line and its samples in the file's form.
std::string slot_text(const char* numbers, int samples, const char* sample = "[1 2 3] 4 0.5")
{
    std::string s = std::string(numbers) + "\n";
    for (int i = 0; i < samples; ++i)
        s += std::string(sample) + "\n";
    return s;
}

} // namespace

TEST(LineSlots, ExpectedTimesAndTheVictimOfAFullRow)
{
    LineSlot untested = slot_with(0, 0, 0, 800);
    EXPECT_EQ(lines_expected_time(&untested), 1000);
    untested.failures = 1;
    EXPECT_EQ(lines_expected_time(&untested), 1640);
    LineSlot tested = slot_with(4, 1, 4000);
    EXPECT_EQ(lines_expected_time(&tested), 1000 + 640 / 5);
    LineSlot huge = slot_with(0, 0, 0, 2000000000);
    EXPECT_EQ(lines_expected_time(&huge), 2147483647) << "saturates";

    // 45 filled slots, each on its own start point (10 ft apart, so all count as unlike the
    // others alike). The good ones (failures < tests) are the first `good`; the slowest
    // expected time belongs to slot 3, a good one; slot 40, not good, is the next slowest.
    for (int good : { 30, 20 }) {
        SCOPED_TRACE(good);
        LineSlot row[LINE_SLOTS_PER_SEGMENT];
        LineSample firsts[LINE_SLOTS_PER_SEGMENT];
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
            firsts[i] = LineSample{ 10.0f * i, 0, 0, 0, 0 };
            row[i] = i < good ? slot_with(10, 1, 10000) : slot_with(1, 5, 1000);
            row[i].samples = &firsts[i];
            row[i].sample_count = 1;
        }
        row[3].sum_b = 90000;
        row[40].sum_b = 5000;
        EXPECT_EQ(lines_pick_victim(row), good >= 23 ? 3 : 40);
    }

    // A slot near another is worth its full expected time, one alone only 3/4 of it.
    LineSlot row[LINE_SLOTS_PER_SEGMENT] = {};
    LineSample a{ 0, 0, 0, 0, 0 }, b{ 1, 0, 0, 0, 0 }, c{ 50, 0, 0, 0, 0 };
    row[0] = slot_with(0, 0, 0, 1000);
    row[0].samples = &a;
    row[1] = slot_with(0, 0, 0, 1000);
    row[1].samples = &b;
    row[2] = slot_with(0, 0, 0, 1200); // 1500 x 3/4 = 1125 < 1250
    row[2].samples = &c;
    for (int i = 0; i < 3; ++i)
        row[i].sample_count = 1;
    EXPECT_EQ(lines_pick_victim(row), 0) << "the first of equal values";
    LineSlot empty[LINE_SLOTS_PER_SEGMENT] = {};
    EXPECT_EQ(lines_pick_victim(empty), -1);
}

TEST(LineSlots, CrossingPieces)
{
    const float a[3] = { 0, 0, 0 }, b[3] = { 10, 0, 0 };
    const float up[3] = { 5, 0, 3 }, down[3] = { 5, 0, -3 }, on[3] = { 5, 9, 0 }, up2[3] = { 2, 0, 1 };
    EXPECT_TRUE(lines_segments_cross(a, b, up, down));
    EXPECT_FALSE(lines_segments_cross(a, b, up, up2));
    EXPECT_FALSE(lines_segments_cross(a, b, on, up)) << "an area of 0 counts as positive";
    EXPECT_TRUE(lines_segments_cross(a, b, on, down));
}

namespace {

// A straight path of 4 samples from (x0, z0) to (x1, z1), untested, recorded in time_b ticks.
void straight(LineSlot* s, float x0, float z0, float x1, float z1, int time_b)
{
    lines_slot_clear(s);
    const int n = 4;
    s->samples = static_cast<LineSample*>(malloc(sizeof(LineSample) * n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / (n - 1);
        s->samples[i] = LineSample{ x0 + (x1 - x0) * t, 0, z0 + (z1 - z0) * t, 20, 0 };
    }
    s->sample_count = n;
    s->time_b = time_b;
    s->id = ++line_id_counter;
}

int filled(const LineSlot* row)
{
    int n = 0;
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i)
        n += row[i].sample_count > 0;
    return n;
}

} // namespace

// A crowded row: slots 2..44 run across z, one foot apart; slots 0 and 1 run along x and
// cross every one of them (not each other). Slot 20 is the slowest of the rest, so it is the
// victim once the most crossed path has gone.
TEST(LineSlots, ACrowdedRowLosesItsMostCrossedPathAndThenItsVictim)
{
    struct Case {
        int tests0, sum0, time0, tests1, sum1, time1;
        int gone; // of slots 0 and 1
    } cases[] = {
        { 0, 0, 900, 0, 0, 800, 1 },         // untested: the quicker recording goes
        { 0, 0, 800, 0, 0, 800, 0 },         // equal: the first stays the choice
        { 5, 5000, 900, 0, 0, 100, 0 },      // a tested path beats an untested one
        { 0, 0, 100, 5, 5000, 900, 1 },
        { 5, 5000, 900, 5, 4000, 900, 1 },   // both tested: the better mean
        { 5, 5000, 900, 5, 5004, 900, 0 },   // 1000 each in whole ticks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case gone " << c.gone << " time1 " << c.time1);
        LineSlot row[LINE_SLOTS_PER_SEGMENT] = {};
        for (int i = 2; i < LINE_SLOTS_PER_SEGMENT; ++i)
            straight(&row[i], 100.0f + i, 0, 100.0f + i, -30, i == 20 ? 5000 : 900);
        straight(&row[0], 90, -10, 160, -10, c.time0);
        straight(&row[1], 90, -20, 160, -20, c.time1);
        row[0].tests = c.tests0;
        row[0].sum_b = c.sum0;
        row[1].tests = c.tests1;
        row[1].sum_b = c.sum1;
        EXPECT_TRUE(lines_paths_cross(row[0], row[5]));
        EXPECT_FALSE(lines_paths_cross(row[0], row[1]));
        lines_prune_row(row);
        EXPECT_EQ(row[c.gone].sample_count, 0);
        EXPECT_GT(row[1 - c.gone].sample_count, 0);
        EXPECT_EQ(row[20].sample_count, 0) << "the victim goes as well";
        EXPECT_EQ(filled(row), 43);
        for (LineSlot& s : row)
            lines_slot_clear(&s);
    }

    // 44 filled slots are thinned once; 43 are left alone.
    for (int crowd : { 44, 43 }) {
        LineSlot row[LINE_SLOTS_PER_SEGMENT] = {};
        for (int i = 0; i < crowd; ++i)
            straight(&row[i], 100.0f + i, 0, 100.0f + i, -30, i == 20 ? 5000 : 900);
        lines_prune_row(row);
        EXPECT_EQ(filled(row), 43) << "no path crosses: only the victim goes";
        EXPECT_EQ(row[20].sample_count > 0, crowd == 43);
        for (LineSlot& s : row)
            lines_slot_clear(&s);
    }
}

// The crossing counts of a row match the paths tested pair by pair, piece by piece: wavy
// paths side by side along a 200 ft segment, every fifth wandering across its neighbours,
// a one-sample slot, and a long straight one across them all.
TEST(LineSlots, CrossingCountsMatchThePathsTestedPairByPair)
{
    LineSlot row[LINE_SLOTS_PER_SEGMENT] = {};
    for (int i = 0; i < 40; ++i) {
        LineSlot& s = row[i];
        const int n = 60 + 7 * i;
        s.samples = static_cast<LineSample*>(malloc(sizeof(LineSample) * n));
        for (int k = 0; k < n; ++k) {
            const float t = static_cast<float>(k) / (n - 1);
            const float wander = i % 5 == 0 ? 12.0f * std::sin(6.0f * t + i) : 0.6f * std::sin(20.0f * t);
            s.samples[k] = LineSample{ 200.0f * t, 0, 0.5f * i + wander, 20, 0 };
        }
        s.sample_count = n;
    }
    straight(&row[41], 5, 5, 5, 5, 900);
    row[41].sample_count = 1;
    straight(&row[42], 100, -30, 101, 60, 900);
    int counts[LINE_SLOTS_PER_SEGMENT];
    lines_count_crossings(row, counts);
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
        int want = 0;
        for (int j = 0; j < LINE_SLOTS_PER_SEGMENT; ++j)
            want += j != i && lines_paths_cross(row[i], row[j]);
        EXPECT_EQ(counts[i], want) << "slot " << i;
    }
    EXPECT_EQ(counts[42], 40) << "the straight path crosses every wavy one";
    EXPECT_EQ(counts[41], 0);
    for (LineSlot& s : row)
        lines_slot_clear(&s);
}

TEST_F(LinesFileTest, SaveThenLoadGivesTheSameSlots)
{
    fill(&slot(0, 0), 3, 1.0f, 4, 1, 4000);
    fill(&slot(0, 7), 2, 20.0f);
    fill(&slot(2, 44), 5, -3.5f, 9, 0, 9000);
    ASSERT_EQ(lines_save(0), 1);
    const std::string saved = test_env_read_file(path());
    EXPECT_EQ(saved.substr(0, 10), "ct03 3\n2\n3");
    EXPECT_FALSE(fs::exists(path() + ".saving"));

    lines_clear_all();
    ASSERT_EQ(lines_load(0), 3);
    // Filled slots come back packed in slot order, with new ids.
    const LineSlot& a = slot(0, 0);
    const LineSlot& b = slot(0, 1);
    const LineSlot& c = slot(2, 0);
    EXPECT_EQ(a.sample_count, 3);
    EXPECT_EQ(a.tests, 4);
    EXPECT_EQ(a.failures, 1);
    EXPECT_EQ(a.sum_a, 2000);
    EXPECT_EQ(a.sum_b, 4000);
    EXPECT_EQ(a.minimum_a, 300);
    EXPECT_EQ(a.minimum_b, 700);
    EXPECT_EQ(a.time_a, 400);
    EXPECT_EQ(a.time_b, 900);
    EXPECT_FLOAT_EQ(a.samples[2].x, 2.0f);
    EXPECT_FLOAT_EQ(a.samples[2].z, -4.0f);
    EXPECT_FLOAT_EQ(a.samples[2].speed, 12.0f);
    EXPECT_FLOAT_EQ(a.samples[2].roll, 0.125f);
    EXPECT_EQ(b.sample_count, 2);
    EXPECT_EQ(c.sample_count, 5);
    EXPECT_EQ(slot(0, 7).sample_count, 0);
    EXPECT_NE(a.id, 0);
    EXPECT_NE(a.id, b.id);
    ASSERT_EQ(lines_save(0), 1);
    EXPECT_EQ(test_env_read_file(path()), saved);
}

// Samples are written exactly as "%f" prints them: halfway cases, negative zero, tiny
// negatives, large and random values.
TEST_F(LinesFileTest, SamplesAreWrittenAsPrintfWritesThem)
{
    std::vector<float> values = { 0.0078125f, -0.0f, -1e-9f, 1e7f, 3.4e38f, -2.5e-7f, 0.5f, 123.4567891f,
                                  1.0f / 3, -1024.000000499f };
    uint32_t x = 12345;
    for (int i = 0; i < 500; ++i) {
        x = x * 1103515245u + 12345u;
        values.push_back((float)((int32_t)x) / (float)(1 << (x % 23)));
    }
    LineSlot& l = slot(0, 0);
    fill(&l, (int)values.size(), 0);
    std::string want;
    char line[400];
    for (size_t k = 0; k < values.size(); ++k) {
        const float v = values[k], w = values[(k + 1) % values.size()];
        l.samples[k] = LineSample{ v, w, -v, w * 0.5f, v * 0.25f };
        snprintf(line, sizeof line, "[%f %f %f] %f %f\n", v, w, -v, w * 0.5f, v * 0.25f);
        want += line;
    }
    ASSERT_EQ(lines_save(0), 1);
    const std::string saved = test_env_read_file(path());
    const size_t first = saved.find('[');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(saved.substr(first, want.size()), want);
}

TEST_F(LinesFileTest, LargeCountsAreScaledDown)
{
    write("ct03 3\n2\n" + slot_text("1 100 200 200000 50 60 200000000 400000000 0", 1)
          + slot_text("1 100 200 1 50 60 10 20 70000", 1) + "0\n0\n");
    ASSERT_EQ(lines_load(0), 2);
    EXPECT_EQ(slot(0, 0).tests, 50000);
    EXPECT_EQ(slot(0, 0).sum_b, 100000000);
    EXPECT_EQ(slot(0, 0).sum_a, 50000000);
    EXPECT_EQ(slot(0, 0).failures, 0);
    EXPECT_EQ(slot(0, 1).tests, 1);
    EXPECT_EQ(slot(0, 1).failures, 35000);
    EXPECT_EQ(slot(0, 1).sum_b, 20);
}

TEST_F(LinesFileTest, BadFilesAndHostileCounts)
{
    struct Case {
        const char* what;
        std::string text;
        int filled;
        int row0[3], row1; // sample counts of row 0's first three slots and row 1's first
    } cases[] = {
        { "no file", "", 0, { 0, 0, 0 }, 0 },
        { "header word", "ct02 3\n1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 0, { 0, 0, 0 }, 0 },
        { "header rows", "ct03 4\n1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 0, { 0, 0, 0 }, 0 },
        { "cut inside a sample",
          "ct03 3\n2\n" + slot_text("1 1 1 0 1 1 0 0 0", 1) + "2 1 1 0 1 1 0 0 0\n[1 2 3] 4 0\n[1 2", 1,
          { 1, 0, 0 }, 0 },
        { "cut inside the numbers", "ct03 3\n2\n" + slot_text("1 1 1 0 1 1 0 0 0", 1) + "2 1 1 0", 1,
          { 1, 0, 0 }, 0 },
        { "negative sample count",
          "ct03 3\n2\n-5 1 1 0 1 1 0 0 0\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 0, { 0, 0, 0 }, 0 },
        { "huge sample count",
          "ct03 3\n1\n2000000000 1 1 0 1 1 0 0 0\n[1 2 3] 4 0\n1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 0,
          { 0, 0, 0 }, 0 },
        { "negative slot count", "ct03 3\n-1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 0, { 0, 0, 0 }, 0 },
        { "huge slot count", "ct03 3\n999999999\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 0, { 0, 0, 0 }, 0 },
        { "negative tests, then a sound slot",
          "ct03 3\n3\n" + slot_text("2 1 1 -4 1 1 0 0 0", 2) + slot_text("1 1 1 0 1 1 0 0 0", 1)
              + slot_text("3 1 1 0 1 1 0 0 0", 3) + "1\n" + slot_text("2 1 1 0 1 1 0 0 0", 2),
          3, { 0, 1, 3 }, 2 },
        { "negative failures", "ct03 3\n2\n" + slot_text("1 1 1 1 1 1 0 0 -1", 1) + slot_text("2 1 1 0 1 1 0 0 0", 2),
          1, { 0, 2, 0 }, 0 },
        { "an infinite sample", "ct03 3\n2\n" + slot_text("2 1 1 0 1 1 0 0 0", 2, "[1e39 2 3] 4 0")
                                    + slot_text("1 1 1 0 1 1 0 0 0", 1) + "1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1),
          2, { 0, 1, 0 }, 1 },
        { "a sample that is not a number", "ct03 3\n2\n" + slot_text("1 1 1 0 1 1 0 0 0", 1, "[x 2 3] 4 0")
                                               + slot_text("1 1 1 0 1 1 0 0 0", 1),
          0, { 0, 0, 0 }, 0 },
        { "more rows than the header",
          "ct03 3\n1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1) + "0\n0\n1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1), 1,
          { 1, 0, 0 }, 0 },
        { "slots beyond the 45th are dropped", [] {
              std::string t = "ct03 3\n47\n";
              for (int i = 0; i < 47; ++i)
                  t += slot_text("1 1 1 0 1 1 0 0 0", 1);
              return t + "1\n" + slot_text("4 1 1 0 1 1 0 0 0", 4);
          }(), 46, { 1, 1, 1 }, 4 },
        { "whitespace tolerated", "ct03 3\n 1 \n 1  1 1 0 1 1 0 0 0 \n [ 1 2 3 ]  4 0.5 \n1\n"
                                  + slot_text("1 1 1 0 1 1 0 0 0", 1), 2, { 1, 0, 0 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path());
        if (!c.text.empty())
            write(c.text);
        EXPECT_EQ(lines_load(0), c.filled);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(slot(0, i).sample_count, c.row0[i]) << "slot " << i;
            EXPECT_EQ(slot(0, i).samples != nullptr, c.row0[i] > 0) << "slot " << i;
        }
        EXPECT_EQ(slot(1, 0).sample_count, c.row1);
    }
}

TEST_F(LinesFileTest, NoLearningAndAFailedSaveKeepTheOldFile)
{
    const std::string old = "ct03 3\n1\n" + slot_text("1 1 1 0 1 1 0 0 0", 1) + "0\n0\n";
    write(old);
    ASSERT_EQ(lines_load(0), 1);
    fill(&slot(1, 0), 2, 5.0f);

    learning_enabled = 0;
    EXPECT_EQ(lines_save(0), 0);
    EXPECT_EQ(test_env_read_file(path()), old);
    learning_enabled = 1;

    fs::create_directories(path() + ".saving"); // the temporary file cannot be made
    EXPECT_EQ(lines_save(0), 0);
    EXPECT_EQ(test_env_read_file(path()), old);
    fs::remove_all(path() + ".saving");

    EXPECT_EQ(lines_save(-1), 0) << "no level loaded";
    EXPECT_EQ(lines_save(3), 0);
    racing_line_tables_free();
    EXPECT_EQ(lines_save(0), 0) << "no tables";
    EXPECT_EQ(test_env_read_file(path()), old);
    racing_line_tables_alloc(3);
    ASSERT_EQ(lines_load(0), 1);
    fill(&slot(1, 0), 2, 5.0f);

    EXPECT_EQ(lines_save(0), 1);
    EXPECT_NE(test_env_read_file(path()), old);
    EXPECT_EQ(lines_load(0), 2);
}
