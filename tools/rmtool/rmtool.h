// rmtool.h: the probe's command table. A command gets the arguments after its name and
// returns the exit code; failures print one line on stderr.
#pragma once

struct RmtoolCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

int rmtool_help(int argc, char** argv);
