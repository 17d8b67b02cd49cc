// run_tool.h: runs the programs of the build tree (rutmoor, tools/rmtool, tools/mkdata)
// as child processes with the test's environment, collecting what they print.
#pragma once
#include <string>

struct ToolRun {
    int code;        // exit code; -1 when the program did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// The path of a built program: "rutmoor", or a tool name such as "rmtool".
std::string test_program(const std::string& name);

// Runs a shell command line as given (the caller quotes its arguments).
ToolRun test_run(const std::string& command);

// test_run of a tool of the build tree: test_tool("rmtool", "track millbrook").
ToolRun test_tool(const std::string& name, const std::string& args);
