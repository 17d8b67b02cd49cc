// options.h: the command line of rutmoor: the option matcher, every option with its value
// form, clamp and effect, the demo argument, and the run-time values main derives from
// the settings before it reads the options. Most values live with their readers (engine/
// runtime.h and the modules it names); the race's two are here.
#pragma once

// The arguments still to read.
struct OptionCursor {
    int remaining;   // arguments left
    char** next;     // the next argument
    int ended;       // 1 once "--" was read
};

// What the options set that only main and its frame loop use.
struct MainOptions {
    int no_sound;
    int warp;
    float lock_fps;            // frames per second; 0 = off
    const char* record_audio;  // file name, or null
    int record_video;
    int hud_shown;             // 0 with --hidden-hud
    int paused_shown;          // 0 with --hidden-pause
    int glfinish;
    int depth;                 // colour bits asked of the window
    float chase_center[3];     // chase camera's aim point, frame body coordinates, ft
    int open_home;             // 1: open the user's folder and end
};

enum { OPTIONS_CONTINUE = -1 };

// Race values the options set and race set-up reads.
extern int practice_mode;
extern int rotate_lineup; // races after which the New Race line-up turns; 0: never

// Every value the options write back to its default: runtime_reset, the model and ground
// detail, the client's values and the two above (tests use it).
void options_reset_values();

// 1 when the next argument is the option name. With value null the option takes no value.
// Otherwise *value gets the text after "name=" or the following argument, or null when
// the option stands last; "--" sets the ended flag, is consumed and gives 0.
int options_match(OptionCursor* cursor, const char* name, const char** value);

// Sets the derived run-time values from the settings (before the options are read).
void options_derive_from_settings();

// The defaults of main's own option results.
void options_defaults(MainOptions* out);

// Reads the whole command line (argv[0] is the program) into the run-time values and *out.
// Returns OPTIONS_CONTINUE, or the exit code after writing the error to standard error.
int options_read(int argc, char** argv, MainOptions* out);
