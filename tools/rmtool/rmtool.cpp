// rmtool: a probe into the game's libraries for developers and tests.
// Each command is one entry of the table below, implemented in its own rmtool_*.cpp.
#include "tools/rmtool/rmtool.h"

#include <cstdio>
#include <cstring>

namespace {
// Maps a command name on the command line to the function that carries it out. main looks the
// first argument up in this table, runs the matching entry and hands its return value back as the
// exit code. The help text is printed from the same table, so a new command needs one entry here
// to become both callable and listed.
const RmtoolCommand commands[] = {
    { "help", "help", rmtool_help },
    { "cat", "cat @NAME", rmtool_cat },
    { "ls", "ls", rmtool_ls },
    { "check", "check", rmtool_check },
    { "window", "window W H SECONDS", rmtool_window },
    { "tone", "tone HZ SECONDS [OUT]", rmtool_tone },
    { "engine-sound", "engine-sound BIKE RPM SECONDS OUT.wav [THROTTLE TORQUE DISTANCE]", rmtool_engine_sound },
    { "image", "image FILE", rmtool_image },
    { "gray16", "gray16 FILE", rmtool_gray16 },
    { "track", "track NAME", rmtool_track },
    { "render-ground", "render-ground NAME X Y Z YAW PITCH W H OUT.png", rmtool_render_ground },
    { "render-world", "render-world NAME X Y Z YAW PITCH W H OUT.png [TICK]", rmtool_render_world },
    { "tracks", "tracks", rmtool_tracks },
    { "model", "model FILE", rmtool_model },
    { "bike", "bike NAME", rmtool_bike },
    { "menu", "menu SCREEN W H OUT.png [INPUT...]", rmtool_menu },
    { "online", "online ADDRESS SECONDS", rmtool_online },
    { "ride", "ride NAME SECONDS THROTTLE [TRACK]", rmtool_ride },
    { "race", "race TRACK LAPS LINEUP [--seed N] [--seconds S] [--record NAME]", rmtool_race },
    { "render-race", "render-race TRACK LINEUP SECONDS W H OUT.png", rmtool_render_race },
    { "demo", "demo PATH", rmtool_demo },
};
} // namespace

// Ignores its arguments, because main also calls it directly with 0 and a null pointer.
int rmtool_help(int, char**)
{
    printf("usage: rmtool COMMAND [ARGS]\n");
    for (const RmtoolCommand& c : commands)
        printf("  rmtool %s\n", c.usage);
    return 0;
}

int main(int argc, char** argv)
{
    // The comma prints the help and then yields 1, so a bare call fails while "rmtool help"
    // returns 0.
    if (argc < 2)
        return rmtool_help(0, nullptr), 1;
    // Names must match exactly, case included. For "rmtool tone 440 2" the handler gets argc 2 and
    // argv[0] "440".
    for (const RmtoolCommand& c : commands)
        if (strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    fprintf(stderr, "rmtool: unknown command '%s'\n", argv[1]);
    return 1;
}
