// bench_riders.h: the scripted field of the race benchmarks. Main thread.
#pragma once

// Every bike of the race set up becomes a local rider with automatic shifting, the clutch
// out, the given throttle and a small steer that fans the field out; the gate drops at
// tick 64. Deterministic, so each figure rides the same race every run.
void bench_script_riders(float throttle);
