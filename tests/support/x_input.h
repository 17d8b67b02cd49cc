// x_input.h: real input for window tests: runs xdotool (XTest) against the X server of
// the test, and small helpers to run a program and collect its output.
#pragma once
#include <string>
#include <vector>

// Runs argv (found on PATH) and returns its exit status, or -1 when it could not run.
int x_input_run(const std::vector<std::string>& argv);
// Runs "xdotool" with args; 1 when it exited 0.
int x_input_xdotool(const std::vector<std::string>& args);
int x_input_available(); // 1 when an X display is named and xdotool runs

// Starts argv with stdout and stderr to files and returns its process id (0 on failure).
// extra_env entries "NAME=value" replace or add; "NAME=" with nothing after removes NAME.
int x_input_spawn(const std::vector<std::string>& argv, const std::string& out_path,
                  const std::string& err_path, const std::vector<std::string>& extra_env);
// Waits at most timeout_ms for the process; its exit status, or -1 (then it is killed).
int x_input_wait(int pid, int timeout_ms);
