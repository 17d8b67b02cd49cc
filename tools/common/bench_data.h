// bench_data.h: the sample data set a benchmark runs on: the folder given on its command
// line, or a fresh one that mkdata writes into a temporary folder. The game's data
// folders and log are pointed at it.
#pragma once
#include <string>

struct BenchData {
    std::string folder; // empty when it could not be had (a line went to stderr)
    bool temporary;     // written here: bench_data_done removes it
};

// argv[1] when given, else mkdata (beside the benchmark's build folder) writes one.
BenchData bench_data_open(int argc, char** argv, const char* bench);
void bench_data_done(const BenchData& data);
