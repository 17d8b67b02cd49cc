/*
 * Renders engine recordings with rmtool, parses the WAV files and measures their pulse rate to
 * compare it with the rate the engine speed implies. Facts the tool prints as key and value lines
 * are read by line_value, while pulse_rate works from the samples alone, so the two check the
 * synthesis independently. The sample sounds must be written into the fresh game folder before the
 * tool runs, or it reports the default set.
 */
#include "tools/common/sample_sounds.h"
#include "tools/common/wav_file.h"

#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The value of the line "key: value" of the probe's output.
std::string line_value(const std::string& out, const std::string& key)
{
    std::istringstream lines(out);
    std::string line;
    // Searching backwards from position 0 can match only at the start of a line, so a key inside
    // another line's text is not taken.
    while (std::getline(lines, line))
        if (line.rfind(key + ": ", 0) == 0)
            return line.substr(key.size() + 2);
    // Callers read the empty string as a count of 0, which then fails their expectations.
    return "";
}

// The firing rate of a recording: the strongest autocorrelation peak between 15 and 400
// pulses per second, of the left channel from skip seconds on, averaged down by four.
double pulse_rate(const WavData& w, double skip)
{
    const int down = 4;
    const double rate = double(w.rate) / down;
    std::vector<double> x;
    // Two one-byte channels make a frame, so half the size is the frame count; a last group of
    // fewer than four frames is dropped.
    for (size_t f = size_t(skip * w.rate); f + down <= w.samples.size() / 2; f += down) {
        double sum = 0;
        // 8-bit WAV samples are unsigned with silence near 128; without the cast, values above 127
        // could turn negative.
        for (int k = 0; k < down; ++k)
            sum += uint8_t(w.samples[2 * (f + size_t(k))]);
        x.push_back(sum / down);
    }
    // The constant offset must go, or it would add a large equal share to each lag and hide the
    // peaks.
    double mean = 0;
    for (double v : x)
        mean += v;
    mean /= double(x.size());
    for (double& v : x)
        v -= mean;
    // At 88320 Hz the reduced rate is 22080, so the lags run from 55 to 1472.
    const int lo = int(rate / 400), hi = int(rate / 15);
    // One lag beyond each end is computed too, because the parabola needs both neighbours even
    // when the peak lies at lo or hi.
    std::vector<double> r(size_t(hi + 2), 0);
    for (int lag = lo - 1; lag <= hi + 1; ++lag) {
        double s = 0;
        for (size_t i = 0; i + size_t(lag) < x.size(); ++i)
            s += x[i] * x[i + size_t(lag)];
        // Dividing by the number of products keeps long lags, which have fewer of them, comparable
        // with short ones.
        r[size_t(lag)] = s / double(x.size() - size_t(lag));
    }
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[size_t(lag)] > r[size_t(best)])
            best = lag;
    // A parabola through the peak and its neighbours places it between samples.
    double a = r[size_t(best - 1)], b = r[size_t(best)], c = r[size_t(best + 1)];
    // With neighbours 2 and 3 around a peak of 4, the shift is 0.5 * -1 / -3, about 0.17 towards
    // the higher side. Three points on a line have no vertex and give 0.
    double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return rate / (best + shift);
}

} // namespace

TEST(RmtoolEngineSound, RecordingsPulseAtTheEnginesFiringRate)
{
    TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(sample_sounds_write(f.game), 1);
    const std::string folder = test_env_make_folder("engine");
    // pitch is the number of pulses per engine turn. The pipeinfo name drops the year in brackets,
    // and rb250f falls back to the default for its class.
    struct Case {
        const char* bike;
        int rpm;
        double pitch;
        const char* pipeinfo;
    } cases[] = {
        { "ra250f(2009)", 3000, 0.5, "@ra250f.pipeinfo" },
        { "rb250f(2009)", 8000, 0.5, "@default250f.pipeinfo" },
        { "ra125", 8000, 1.0, "@ra125.pipeinfo" },
    };
    for (const Case& c : cases) {
        const std::string wav = folder + "/" + c.bike + ".wav";
        // The bike names contain brackets, which the shell would interpret without the quotes.
        ToolRun run = test_tool("rmtool", "engine-sound '" + std::string(c.bike) + "' " + std::to_string(c.rpm) +
                                              " 3 '" + wav + "'");
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(line_value(run.out, "pipeinfo"), c.pipeinfo) << c.bike;
        EXPECT_EQ(line_value(run.out, "rate"), "44100") << c.bike;
        EXPECT_EQ(line_value(run.out, "volume"), "32767") << c.bike;
        EXPECT_EQ(line_value(run.out, "pan"), "0") << c.bike;
        std::istringstream delays(line_value(run.out, "delays"));
        int n = 0, d;
        while (delays >> d)
            ++n;
        EXPECT_EQ(n, 16) << c.bike;

        WavData w;
        ASSERT_EQ(wav_parse(test_env_read_file(wav), &w), 1) << c.bike;
        EXPECT_EQ(w.rate, 88320);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.bits, 8);
        // Three seconds of 64 * 1380 = 88320 frames, with two one-byte samples each.
        EXPECT_EQ(w.samples.size(), 3u * 64 * 2 * 1380);
        // For 3000 rpm at 0.5 this is 25 * 65 / 64, about 25.4 pulses per second.
        const double want = c.rpm * c.pitch / 60 * 65 / 64;
        const double got = pulse_rate(w, 0.5);
        EXPECT_NEAR(got, want, want * 0.02) << c.bike << " " << c.rpm;
        // Synthesis starts once the voice is within 0.1 s of the first write (0.15 s of
        // silence), and the first pulse comes at the initial 10 Hz.
        const int pulses = atoi(line_value(run.out, "pulses").c_str());
        // At 25.4 pulses per second the two bounds admit 67 to 76 pulses.
        EXPECT_GT(pulses, want * 2.6) << c.bike;
        EXPECT_LT(pulses, want * 3) << c.bike;
    }
}

TEST(RmtoolEngineSound, DistanceLowersTheVolumeAndBadArgumentsFail)
{
    TestDataFolders f = test_data_folders_fresh();
    const std::string wav = test_env_make_folder("engine-far") + "/far.wav";
    ToolRun far = test_tool("rmtool", "engine-sound ra125 6000 0.5 '" + wav + "' 0.2 -10 49");
    ASSERT_EQ(far.code, 0) << far.err;
    EXPECT_EQ(line_value(far.out, "pipeinfo"), "none (the engine's default set)");
    // Half of the 32767 that the runs without the extra arguments report, rounded down.
    EXPECT_EQ(line_value(far.out, "volume"), "16383");
    // In turn: no arguments, no output name, a speed that is not a number, zero length, a first
    // extra value of 2, an incomplete set of extras and a negative last one.
    for (const char* bad : { "engine-sound", "engine-sound ra125 8000 1", "engine-sound ra125 x 1 o.wav",
                             "engine-sound ra125 8000 0 o.wav", "engine-sound ra125 8000 1 o.wav 2 0 1",
                             "engine-sound ra125 8000 1 o.wav 1 0", "engine-sound ra125 8000 1 o.wav 1 0 -1" })
        EXPECT_EQ(test_tool("rmtool", bad).code, 1) << bad;
    EXPECT_EQ(test_tool("rmtool", "engine-sound ra125 8000 1 /nonexistent-folder/x.wav").code, 1);
}
