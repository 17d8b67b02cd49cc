// bench_game: the whole game as a child process under the X server named by DISPLAY (run
// it under xvfb-run), windowed at 640 x 480 on the sample data set, its video frames read
// from a pipe: how long start-up takes to the first frame of a race on millbrook, and how
// evenly --lock-fps 60 paces the frames.
//   start_to_first_frame: ms from starting the program to the whole first frame (median of 3)
//   lock_fps_jitter: standard deviation, ms, of 300 frame periods at --lock-fps 60
#include "bench/support/bench_support.h"
#include "tools/common/bench_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
constexpr size_t FRAME_BYTES = 15 + size_t(WIDTH) * HEIGHT * 3; // "P6\n640 480\n255\n" and the rows

std::string game_program()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "rutmoor").string();
}

// The game recording video into a pipe; closing the pipe ends it through its own shut-down
// (its next frame cannot be written).
FILE* start_game(const std::string& options)
{
    std::string command = "'";
    command += game_program();
    command += "' --width 640 --height 480 --nosound --record-video ";
    command += options;
    command += " --track millbrook 2>/dev/null";
    return popen(command.c_str(), "r");
}

bool read_frame(FILE* p, std::vector<char>* buffer)
{
    buffer->resize(FRAME_BYTES);
    return fread(buffer->data(), 1, FRAME_BYTES, p) == FRAME_BYTES && buffer->at(0) == 'P' && buffer->at(1) == '6';
}

// Milliseconds to the first whole frame, or -1.
double start_to_first_frame()
{
    std::vector<char> frame;
    const double t0 = bench_seconds();
    FILE* p = start_game("");
    if (!p)
        return -1;
    const bool got = read_frame(p, &frame);
    const double ms = (bench_seconds() - t0) * 1000;
    pclose(p);
    return got ? ms : -1;
}

// Standard deviation in ms of periods frame periods at --lock-fps 60, after the first
// frames settle; -1 when the frames stopped.
double lock_fps_jitter(int periods)
{
    FILE* p = start_game("--lock-fps 60");
    if (!p)
        return -1;
    std::vector<char> frame;
    std::vector<double> times;
    const int settle = 60;
    for (int i = 0; i < settle + periods + 1; i++) {
        if (!read_frame(p, &frame))
            break;
        if (i >= settle)
            times.push_back(bench_seconds());
    }
    pclose(p);
    if ((int)times.size() < periods + 1)
        return -1;
    double sum = 0, squares = 0;
    for (int i = 0; i < periods; i++) {
        const double d = (times[size_t(i) + 1] - times[size_t(i)]) * 1000;
        sum += d;
        squares += d * d;
    }
    const double mean = sum / periods;
    return std::sqrt(std::max(0.0, squares / periods - mean * mean));
}

} // namespace

int main(int argc, char** argv)
{
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        fprintf(stderr, "bench_game: needs an X server (run it under xvfb-run)\n");
        return 1;
    }
    const BenchData data = bench_data_open(argc, argv, "bench_game");
    if (data.folder.empty())
        return 1;
    // A windowed game of the window's size.
    std::filesystem::create_directories(data.folder + "/user/Rutmoor");
    std::ofstream(data.folder + "/user/Rutmoor/config") << "video_mode=Windowed\n";

    std::vector<double> starts;
    for (int i = 0; i < 3; i++) {
        const double ms = start_to_first_frame();
        if (ms < 0) {
            fprintf(stderr, "bench_game: the game gave no frame\n");
            bench_data_done(data);
            return 1;
        }
        starts.push_back(ms);
    }
    printf("start_to_first_frame: %.0f ms\n", bench_median(starts));
    const double jitter = lock_fps_jitter(300);
    if (jitter < 0)
        fprintf(stderr, "bench_game: the frames at --lock-fps 60 stopped\n");
    else
        printf("lock_fps_jitter: %.3f ms\n", jitter);
    bench_data_done(data);
    return 0;
}
