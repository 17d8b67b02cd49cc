/*
 * Tests the base layer: growable arrays, the log, options, time and sleeping, mutexes and the
 * error box. The log and the options each settle their source at first use and keep it for the
 * process, so tests set the environment variable first, then reset the module, then call it.
 * SavedEnv restores the variables afterwards, and the fixtures reset the modules so that no state
 * reaches the next test. Option warnings are checked by reading them back from the log file.
 */
#include "engine/talc_base.h"

#include "engine/talc_base_internal.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

TEST(GrowArray, SeventeenthElementDoublesCapacity)
{
    GrowArray a;
    ASSERT_TRUE(talc_array_init(&a, sizeof(int)));
    // The address of the loop variable is passed each time, so the array must copy the value and
    // not keep the pointer.
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(talc_array_append(&a, &i));
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.count, 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(static_cast<int*>(a.data)[i], i);
    // A null source appends an element filled with zeros.
    ASSERT_TRUE(talc_array_append(&a, nullptr));
    EXPECT_EQ(static_cast<int*>(a.data)[17], 0);
    talc_array_free(&a);
}

TEST(GrowArray, TypedAccessAndRemoveKeepOrder)
{
    GrowArray a;
    ASSERT_TRUE(talc_array_init(&a, sizeof(int)));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(talc_array_append(&a, &i));
    // Each index refers to the array as the previous removal left it. Of 0 to 19, removing index 0
    // leaves 1 to 19, index 18 is then the 19, and index 5 holds the 6.
    talc_array_remove(&a, 0);  // first
    talc_array_remove(&a, 18); // last
    talc_array_remove(&a, 5);  // middle: was 6
    ASSERT_EQ(a.count, 17);
    const int want[] = { 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };
    for (int i = 0; i < a.count; ++i)
        EXPECT_EQ(*talc_array_at<int>(&a, i), want[i]) << i;
    *talc_array_at<int>(&a, 3) = 40;
    EXPECT_EQ(talc_array_items<int>(&a)[3], 40);
    talc_array_free(&a);
}

// Each EXPECT_DEATH statement runs in a child process, so the array here keeps its one element and
// is freed normally. Index 1 equals the count and is already out of range. Reading a double fails
// because its size differs from the int the array was set up with. The empty pattern accepts any
// message.
TEST(GrowArrayDeathTest, TypedAccessChecksIndexAndSize)
{
    GrowArray a;
    ASSERT_TRUE(talc_array_init(&a, sizeof(int)));
    ASSERT_TRUE(talc_array_append(&a, nullptr));
    EXPECT_DEATH(talc_array_at<int>(&a, 1), "");
    EXPECT_DEATH(talc_array_at<int>(&a, -1), "");
    EXPECT_DEATH(talc_array_at<double>(&a, 0), "");
    EXPECT_DEATH(talc_array_remove(&a, 1), "");
    talc_array_free(&a);
}

// ---- log ---------------------------------------------------------------------------


namespace {

// Saves an environment variable and puts it back afterwards.
class SavedEnv {
public:
    explicit SavedEnv(const char* name) : name_(name)
    {
        const char* v = getenv(name);
        // An unset variable and an empty one are different states, and this flag lets the
        // destructor restore the right one.
        had_ = v != nullptr;
        // The text is copied because the pointer from getenv may become invalid once the variable
        // is changed.
        if (had_)
            value_ = v;
    }
    ~SavedEnv()
    {
        if (had_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable, while an empty text leaves it set but empty.
    void set(const char* value)
    {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. The callers pass string
    // literals.
    const char* name_;
    bool had_ = false;
    std::string value_;
};

// The lines of a log with their "[h:mm:ss.cc] " prefixes checked and removed.
std::vector<std::string> log_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a line feed runs to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        size_t close = line.find("] ");
        // A line without a prefix is kept and marked, so the comparison with the expected lines
        // fails visibly. Only the opening bracket and the first "] " are looked for, not the
        // digits between them.
        if (line.empty() || line[0] != '[' || close == std::string::npos)
            lines.push_back("<no prefix> " + line);
        else
            lines.push_back(line.substr(close + 2));
        at = end + 1;
    }
    return lines;
}

// Gives each test a reset log and its own folder. The log is reset again afterwards, because its
// state belongs to the process and not to this object. The saved variable is restored later, when
// the members are destroyed.
class TalcLog : public testing::Test {
protected:
    void SetUp() override
    {
        talc_log_reset();
        dir_ = test_env_make_folder("log");
    }
    void TearDown() override { talc_log_reset(); }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    SavedEnv env_{ "TALC_LOGFILE" };
    std::string dir_;
};

using Lines = std::vector<std::string>;

} // namespace

TEST(TalcLogPrefix, HoursMinutesSecondsHundredths)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hundredths are cut and not rounded, so
    // 59.999 stays at 59.99 instead of turning into 60.00. Hours have no upper limit and are not
    // wrapped at 24.
    struct Case { long s, us; const char* text; } cases[] = {
        { 3725, 500000, "[1:02:05.50] " },
        { 0, 0, "[0:00:00.00] " },
        { 59, 999000, "[0:00:59.99] " },
        { 100 * 3600 + 59 * 60 + 59, 10000, "[100:59:59.01] " },
    };
    for (const Case& c : cases) {
        char out[64];
        talc_log_format_prefix(out, sizeof out, c.s, c.us);
        EXPECT_STREQ(out, c.text);
    }
}

TEST_F(TalcLog, RequestWithoutVariableAppendsToTheRequestedFile)
{
    env_.set(nullptr);
    const std::string log = path("x.txt");
    test_env_write_file(log, "[0:00:00.00] earlier run\n");
    // With the variable unset, a first message of this form names the file and is not logged
    // itself. It goes through "%s" so that a percent sign in the path is not taken as a
    // conversion.
    talc_log_printf("%s", ("TALC_LOGFILE=>>" + log).c_str());
    talc_log_printf("next %d\n", 7);
    EXPECT_EQ(log_lines(test_env_read_file(log)),
              (Lines{ "earlier run", "Logfile \"" + log + "\" opened", "TALC 0.31", "next 7" }));
}

TEST_F(TalcLog, VariableWinsOverTheRequestAndTruncates)
{
    const std::string requested = path("x.txt"), out = path("out.txt");
    env_.set(out.c_str());
    test_env_write_file(out, "old contents\n");
    // The request is swallowed even though the variable decides: neither its text nor its file may
    // appear.
    talc_log_printf("%s", ("TALC_LOGFILE=>>" + requested).c_str());
    EXPECT_EQ(log_lines(test_env_read_file(out)), (Lines{ "Logfile \"" + out + "\" opened", "TALC 0.31" }));
    EXPECT_FALSE(std::filesystem::exists(requested));
}

TEST_F(TalcLog, AppendAndTruncateMarksOnTheVariable)
{
    struct Case { const char* mark; bool keeps_old; } cases[] = { { ">>", true }, { ">", false }, { "", false } };
    for (const Case& c : cases) {
        // The file is chosen at the first message, so without this reset the second and third
        // marks would have no effect.
        talc_log_reset();
        const std::string log = path("marks.txt");
        test_env_write_file(log, "[0:00:00.00] old\n");
        env_.set((c.mark + log).c_str());
        talc_log_printf("hello\n");
        Lines want = { "Logfile \"" + log + "\" opened", "TALC 0.31", "hello" };
        if (c.keeps_old)
            want.insert(want.begin(), "old");
        EXPECT_EQ(log_lines(test_env_read_file(log)), want) << "mark \"" << c.mark << "\"";
    }
}

TEST_F(TalcLog, OrdinaryFirstMessageWithoutVariableDisablesTheLogForGood)
{
    env_.set(nullptr);
    const std::string log = path("never.txt");
    // The first message settles the matter. As it is not a request and no variable is set, the
    // request that follows comes too late.
    talc_log_printf("hello\n");
    talc_log_printf("%s", ("TALC_LOGFILE=" + log).c_str());
    talc_log_printf("more\n");
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(TalcLog, UnopenableFileLeavesTheLogClosed)
{
    // The parent folder is missing and must not be created. Later log calls have to do nothing
    // without failing.
    env_.set(path("no/such/folder/log.txt").c_str());
    talc_log_printf("hello\n");
    talc_log_error("still nothing");
    EXPECT_FALSE(std::filesystem::exists(path("no")));
}

TEST_F(TalcLog, ErrorLineAndNoAddedLineEnd)
{
    const std::string log = path("e.txt");
    env_.set(log.c_str());
    talc_log_error("window lost");
    talc_log_printf("part ");
    talc_log_printf("two\n");
    const std::string text = test_env_read_file(log);
    const Lines lines = log_lines(text);
    ASSERT_EQ(lines.size(), 4u);
    // The first two lines are the ones written when the log opens. The error call adds its own
    // line end, which is why "part " starts a new line.
    EXPECT_EQ(lines[2], "Error: window lost");
    EXPECT_EQ(lines[3].substr(0, 5), "part ");
    EXPECT_NE(lines[3].find("] two"), std::string::npos); // the second call has its own prefix
}

TEST_F(TalcLog, LinesFromSeveralThreadsStayWhole)
{
    const std::string log = path("threads.txt");
    env_.set(log.c_str());
    // This message and the two opening lines make up the 3 lines that are skipped below.
    talc_log_printf("main first\n"); // set-up happens on the main thread
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                talc_log_printf("thread %d line %d of the audio or message thread\n", t, i);
        });
    for (std::thread& t : threads)
        t.join();
    const Lines lines = log_lines(test_env_read_file(log));
    ASSERT_EQ(lines.size(), 3u + 4 * 300);
    // The next line number expected from each thread. Threads may interleave in any order, but the
    // lines of one thread must stay in sequence.
    std::vector<int> next(4, 0);
    for (size_t i = 3; i < lines.size(); ++i) {
        int t = -1, n = -1;
        ASSERT_EQ(sscanf(lines[i].c_str(), "thread %d line %d", &t, &n), 2) << lines[i];
        ASSERT_TRUE(t >= 0 && t < 4);
        EXPECT_EQ(n, next[t]++);
        // The scan above reads only the start of the line, so the whole text is compared to catch
        // a line mixed with another.
        EXPECT_EQ(lines[i], "thread " + std::to_string(t) + " line " + std::to_string(n)
                                + " of the audio or message thread");
    }
}

// ---- options -----------------------------------------------------------------------

namespace {

// Directs the log to a file of its own, so that a test can see whether an option lookup gave a
// warning.
class TalcOptions : public testing::Test {
protected:
    void SetUp() override
    {
        talc_log_reset();
        log_ = test_env_make_folder("options") + "/log.txt";
        log_env_.set(log_.c_str());
    }
    void TearDown() override
    {
        talc_options_reset();
        talc_log_reset();
    }
    // New options text and an empty log, so each case sees only its own warnings.
    void use(const char* text)
    {
        options_env_.set(text);
        // The options text is fetched once and then kept, so the reset must come before the next
        // lookup or the old text would still answer. The log is reset before its file is removed,
        // so that the next warning starts a new file.
        talc_options_reset();
        talc_log_reset();
        std::filesystem::remove(log_);
    }
    bool logged(const std::string& line) const
    {
        for (const std::string& l : log_lines(test_env_read_file(log_)))
            if (l == line)
                return true;
        return false;
    }

    SavedEnv options_env_{ "TALC_OPTIONS" };
    SavedEnv log_env_{ "TALC_LOGFILE" };
    std::string log_;
};

} // namespace

TEST_F(TalcOptions, Flags)
{
    struct Case { const char* text; const char* name; int def, want; bool warns; } cases[] = {
        { "[dsnd:off]", "dsnd", 1, 0, false },
        { "[dsnd:no]", "dsnd", 1, 0, false },
        { "[threaded:yes]", "threaded", 0, 1, false },
        { "[threaded:on]", "threaded", 0, 1, false },
        { "[dsnd:maybe]", "dsnd", 1, 1, true },
        { "[dsnd:yes", "dsnd", 0, 0, true },                 // needs its closing bracket
        { "[dsnd:YES]", "dsnd", 0, 0, true },                // case counts
        { "junk[dsnd:no]more", "dsnd", 1, 0, false },        // any text around the pieces
        { "[dsnd:no][dsnd:yes]", "dsnd", 1, 0, false },      // the first occurrence counts
        { "[fullscreen:yes]", "dsnd", 1, 1, false },         // absent: default, silently
        { "[xdsnd:no]", "dsnd", 1, 1, false },
        { "dsnd:no]", "dsnd", 1, 1, false },
        { "", "dsnd", 1, 1, false },
    };
    for (const Case& c : cases) {
        use(c.text);
        // The lookup has to run before the log is searched, since it is what writes the warning.
        EXPECT_EQ(talc_option_flag(c.name, c.def), c.want) << c.text;
        EXPECT_EQ(logged(std::string("unrecognized setting for ") + c.name), c.warns) << c.text;
    }
}

TEST_F(TalcOptions, Integers)
{
    // Digits are read until something else follows, so "11025kHz" gives 11025 and a missing
    // bracket does no harm. Without a digit the default of 22050 is returned with a warning, and
    // an absent name gives the default silently.
    struct Case { const char* text; int want; bool warns; } cases[] = {
        { "[dsnd:no][sound-rate:44100]", 44100, false },
        { "[sound-rate:44100", 44100, false },       // no closing bracket needed
        { "[sound-rate:11025kHz]", 11025, false },   // whatever follows the digits
        { "[sound-rate:-5]", -5, false },
        { "[sound-rate:x]", 22050, true },
        { "[sound-rate:]", 22050, true },
        { "[sound-rate:99999999999]", INT_MAX, false }, // saturates instead of wrapping
        { "[sound-rate:-99999999999]", INT_MIN, false },
        { "[sound-channels:8]", 22050, false },
    };
    for (const Case& c : cases) {
        use(c.text);
        EXPECT_EQ(talc_option_int("sound-rate", 22050), c.want) << c.text;
        EXPECT_EQ(logged("unrecognized setting for sound-rate"), c.warns) << c.text;
    }
}

TEST_F(TalcOptions, MissingVariableGivesDefaults)
{
    use(nullptr);
    EXPECT_EQ(talc_option_flag("dsnd", 1), 1);
    EXPECT_EQ(talc_option_int("sound-mixahead", 125), 125);
}

TEST_F(TalcOptions, TextIsFetchedOnceForTheRun)
{
    use("[threaded:yes]");
    EXPECT_EQ(talc_option_flag("threaded", 0), 1);
    // Changing the variable without a reset must have no effect, because the first lookup already
    // fetched the text.
    options_env_.set("[threaded:no]");
    EXPECT_EQ(talc_option_flag("threaded", 0), 1);
}

TEST_F(TalcOptions, LongNamesMatchOnTheirFirstSixtyCharacters)
{
    const std::string name(70, 'n');
    const std::string name60 = name.substr(0, 60);
    use(("[" + name60 + ":yes]").c_str());
    EXPECT_EQ(talc_option_flag(name.c_str(), 0), 1);
    // This name differs only after character 60, so it finds the same entry.
    EXPECT_EQ(talc_option_flag((name60 + "zzzzzzzz").c_str(), 0), 1);
    // The whole 70-character name in the text does not hold the cut key "[60 n:".
    use(("[" + name + ":yes]").c_str());
    EXPECT_EQ(talc_option_flag(name.c_str(), 0), 0);
    use(("[" + name60 + ":123]").c_str());
    EXPECT_EQ(talc_option_int(name.c_str(), 0), 123);
}

// ---- time --------------------------------------------------------------------------

TEST(TalcTime, MillisecondClockSplitIntoSecondsAndMicroseconds)
{
    long s0 = 0, us0 = 0, s1 = 0, us1 = 0;
    ASSERT_EQ(talc_time_now(&s0, &us0), 1);
    talc_sleep(0, 3000);
    ASSERT_EQ(talc_time_now(&s1, &us1), 1);
    // The clock counts whole milliseconds, so the microsecond part is a multiple of 1000.
    EXPECT_EQ(us0 % 1000, 0);
    EXPECT_GE(us0, 0);
    EXPECT_LT(us0, 1000000);
    // The sleep lasts 3 ms, and one millisecond of slack allows for the coarse step of the clock.
    EXPECT_GE(s1 * 1000000L + us1, s0 * 1000000L + us0 + 2000);
}

TEST(TalcSleep, WaitsAtLeastTheInterval)
{
    // 500 and 1500 microseconds are not whole milliseconds. A sleep that rounded them down to 0 or
    // 1 ms could return too early.
    struct Case { long s, us; } cases[] = { { 0, 500 }, { 0, 1500 }, { 0, 20000 }, { 0, 999999 } };
    for (const Case& c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        talc_sleep(c.s, c.us);
        const long waited = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - t0)
                                     .count());
        EXPECT_GE(waited, c.s * 1000000L + c.us);
        EXPECT_LT(waited, c.s * 1000000L + c.us + 2000000L); // never far past it, even on a loaded machine
    }
}

TEST(TalcSleep, NegativeOrZeroIntervalReturnsAtOnce)
{
    // The sum decides, not the separate parts: -5 s and 999,999 us still come to about -4 s, so
    // that case must return at once too.
    struct Case { long s, us; } cases[] = {
        { 0, 0 }, { -1, 0 }, { 0, -1 }, { -5, 999999 }, { LONG_MIN / 2000000, 0 }, { 0, -2000000 },
    };
    for (const Case& c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        talc_sleep(c.s, c.us);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100)) << c.s << " s " << c.us << " us";
    }
}

// An interval too large for 64-bit microseconds saturates instead of wrapping, and one
// longer than the host's 32-bit milliseconds is slept in pieces that add up to it.
TEST(TalcSleep, HugeIntervalsSaturateAndSleepInPieces)
{
    EXPECT_EQ(talc_sleep_total_us(LONG_MAX, 0), LLONG_MAX);
    EXPECT_EQ(talc_sleep_total_us(LONG_MAX, LONG_MAX), LLONG_MAX);
    // 9223372036854 seconds and 775807 microseconds are exactly the largest 64-bit value. The next
    // line adds one more microsecond and must stay there instead of turning negative.
    EXPECT_EQ(talc_sleep_total_us(9223372036854L, 775807), LLONG_MAX);
    EXPECT_EQ(talc_sleep_total_us(9223372036854L, 775808), LLONG_MAX);
    EXPECT_EQ(talc_sleep_total_us(LONG_MIN, 0), LLONG_MIN);
    EXPECT_EQ(talc_sleep_total_us(1, -2000000), -1000000);
    EXPECT_EQ(talc_sleep_total_us(4320000, 5), 4320000000005LL); // 50 days
    const long long fifty_days_ms = 4320000000LL;                 // beyond 2^32 - 1
    long long slept = 0;
    int pieces = 0;
    // A piece is at most 2^30 = 1,073,741,824 ms. Four of them make 4,294,967,296, and the
    // remaining 25,032,704 ms form the fifth.
    for (long long left = fifty_days_ms; left > 0; ++pieces) {
        const uint32_t piece = talc_sleep_piece_ms(left);
        // A piece of zero would never reduce what is left, so the test stops here instead of
        // looping for ever.
        ASSERT_GT(piece, 0u);
        slept += piece;
        left -= piece;
    }
    EXPECT_EQ(slept, fifty_days_ms);
    EXPECT_EQ(pieces, 5);
    EXPECT_EQ(talc_sleep_piece_ms(LLONG_MAX / 1000), uint32_t(1) << 30);
    EXPECT_EQ(talc_sleep_piece_ms(12), 12u);
}

// ---- mutexes -----------------------------------------------------------------------

TEST(TalcMutex, OwnerMayLockAgainAndCloseWhileHolding)
{
    TalcMutex m = talc_mutex_create();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(talc_mutex_lock(m), 1);
    EXPECT_EQ(talc_mutex_lock(m), 1); // recursive, as the system's mutexes are
    talc_mutex_close(m);              // still held twice: closing must neither hang nor fault

    TalcMutex n = talc_mutex_create();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(talc_mutex_lock(n), 1);
    talc_mutex_unlock(n);
    talc_mutex_close(n);
}

TEST(TalcMutex, ExcludesOtherThreadsUntilReleased)
{
    TalcMutex m = talc_mutex_create();
    ASSERT_NE(m, nullptr);
    // The lock is taken before the other thread starts, so that thread cannot get it first.
    ASSERT_EQ(talc_mutex_lock(m), 1);
    std::atomic<bool> got{ false };
    std::thread other([&] {
        talc_mutex_lock(m);
        got = true;
        talc_mutex_unlock(m);
    });
    // This gives the other thread time to get through if the lock does not hold it back. A slow
    // start only leaves the flag false, so it cannot cause a failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    // The release must come before the join: the other thread is waiting for the lock, and both
    // would wait for ever.
    talc_mutex_unlock(m);
    other.join();
    EXPECT_TRUE(got.load());
    talc_mutex_close(m);
}

TEST(TalcMutex, ManyThreadsCountUnderTheLock)
{
    TalcMutex m = talc_mutex_create();
    ASSERT_NE(m, nullptr);
    // A plain long on purpose, guarded by nothing but the mutex. If two threads were inside at
    // once, increments could be lost and the total would fall short of 4 x 20,000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                talc_mutex_lock(m);
                ++counter;
                talc_mutex_unlock(m);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    talc_mutex_close(m);
}

// ---- error box ---------------------------------------------------------------------

TEST(TalcErrorBox, GoesToStandardErrorCutAt1023Characters)
{
    SavedEnv options("TALC_OPTIONS");
    options.set("[errorbox:no]");
    // The reset makes the next lookup read the text just set and not one kept from an earlier
    // test.
    talc_options_reset();
    std::string text;
    // The repeating alphabet makes the place of the cut visible, which a single repeated letter
    // would not.
    for (int i = 0; i < 1500; ++i)
        text += char('A' + i % 26);
    testing::internal::CaptureStderr();
    const int result = talc_error_box("Problem starting Rutmoor", "%s", text.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    // The limit covers the message alone: the title, the colon and the line end come on top of the
    // 1023 characters.
    EXPECT_EQ(err, "Problem starting Rutmoor: " + text.substr(0, 1023) + "\n");

    testing::internal::CaptureStderr();
    talc_error_box("Error", "Can't find game data\n");
    // A message that already ends in a line feed does not get a second one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can't find game data\n");
    // Drops the kept text so that later tests do not see it. The variable itself is restored when
    // the SavedEnv object goes out of scope.
    talc_options_reset();
}
