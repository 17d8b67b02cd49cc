// rmtool.h: the probe's command table. A command gets the arguments after its name and
// returns the exit code; failures print one line on stderr.
#pragma once

struct RmtoolCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

int rmtool_help(int argc, char** argv);

// rmtool_data.cpp
int rmtool_cat(int argc, char** argv);   // cat @NAME: the bytes through the stream layer
int rmtool_ls(int argc, char** argv);    // ls: every indexed data name
int rmtool_check(int argc, char** argv); // check: the start-up data check

// rmtool_audio.cpp
int rmtool_tone(int argc, char** argv); // tone HZ SECONDS [OUT]: a square tone, recorded or played

// rmtool_engine_sound.cpp
// engine-sound BIKE RPM SECONDS OUT.wav [THROTTLE TORQUE DISTANCE]: slot 0's engine sound for
// the bike model with its inputs held, the listener DISTANCE ft away facing it, recorded in
// frames of 1/64 s (one update, two read-back blocks) into an 8-bit stereo WAV at 88,320 Hz.
// Prints "pipeinfo:", "delays:", "amplitudes:", "pulses:", "rate:", "volume:" and "pan:".
int rmtool_engine_sound(int argc, char** argv);

// rmtool_window.cpp
// window W H SECONDS: a window cleared every frame; prints each input event as
// "event 0xCODE down|up NAME".
int rmtool_window(int argc, char** argv);

// rmtool_image.cpp
// image FILE: "W H SR SG SB SA", the channel sums of level 0 as RGBA, read by the game's own
// reader of its format (PPM, PGM, H6, H7 or PNG; gray counts in each colour, alpha 255
// where the format has none).
int rmtool_image(int argc, char** argv);
int rmtool_gray16(int argc, char** argv); // gray16 FILE: "W H SUM" of the 16-bit gray decode

// rmtool_track.cpp
// track NAME: loads the track's ground; prints level, samples, spacing, heights, tiles,
// decals and the height hash, one "key: value" a line.
int rmtool_track(int argc, char** argv);

// rmtool_track_objects.cpp
// Frees the ground, loads the whole track NAME as the game does and prints its name,
// "hash:", the gate counts, the file's statues and billboards, all flaggers and the flares;
// 0 on success, 1 after the loader's messages on stderr.
int rmtool_track_objects(const char* name);
// tracks: every discovered track as "folder<TAB>display name", in the menu's order.
int rmtool_tracks(int argc, char** argv);

// rmtool_bike.cpp
// bike NAME: the bike built from the table row for NAME (the fallback row for an unknown
// name), at rest on flat ground, not stepped; prints "model:" (the row used), "mass:",
// "frame_height:" and "frame_bytes:" (its rider frame in hex).
int rmtool_bike(int argc, char** argv);

// rmtool_model.cpp
// model FILE: "part K: V vertices, T triangles, W weights, shininess S" per part, then
// "parts: N".
int rmtool_model(int argc, char** argv);

// rmtool_view.cpp: what the render commands share.
struct RmtoolView {
    float eye[3];  // feet
    float view[9]; // row by row; columns right, up and backward
    int width, height;
};
// Reads "NAME X Y Z YAW PITCH W H OUT.png ..." (argc must be count): the eye, yaw and pitch
// (radians, yaw 0 along -z, positive toward +x, negative pitch down) and the picture size
// (1 to 8192). 0 after a line on stderr.
// A finite number filling the whole text; 0 otherwise.
int rmtool_parse_number(const char* text, double* out);
int rmtool_parse_view(const char* usage, int argc, char** argv, int count, RmtoolView* view);
// The bound target's pixels as an RGB PNG; 0 after a line on stderr.
int rmtool_write_picture(const char* path, int width, int height);

// rmtool_ground.cpp
struct Terrain;
// render-ground NAME X Y Z YAW PITCH W H OUT.png: the ground alone from that eye (feet;
// radians, yaw 0 along -z, negative pitch down) into a W x H RGB PNG.
int rmtool_render_ground(int argc, char** argv);
// rmtool_world.cpp
// render-world NAME X Y Z YAW PITCH W H OUT.png [TICK]: the whole track loaded as the game
// loads it, drawn as one world frame at race tick TICK (default 0) from that eye; prints
// "billboards:" (drawn) and "flares_visible:".
int rmtool_render_world(int argc, char** argv);
// The renderer's lines of rmtool track: lod_nodes and ground_textures.
void rmtool_track_render_lines(const Terrain* t);
// Every message posted since the ring's message_next was first, one a line on stderr.
void rmtool_print_messages(int first);

// rmtool_online.cpp
// online ADDRESS SECONDS: the multiplayer client against a race server for that long;
// prints "state: NAME" at each change of state, once a second "rider SLOT tick T x X"
// (the frame body's x in feet) for each remote rider heard from, "offline" when the server drops us, then the messages
// posted on stderr.
int rmtool_online(int argc, char** argv);

// rmtool_menu.cpp
// menu SCREEN W H OUT.png [INPUT...]: the screen (main, quit, console, new-race,
// time-trial, playback, or chooser: the Track chooser opened from New Race) on a headless
// context with the data's fonts; each INPUT is one frame: a key name ("down", "page up"),
// text:S, move:X,Y, click:X,Y, post:TEXT or clock:SECONDS. Writes the last frame and prints
// "screen:", "highlight:" and "item K: LEFT TOP RIGHT BOTTOM VALUE" per item. An input that
// starts a race runs the real race set-up on the data; then "race: TRACK time_trial=N
// playback=N record=N ticks=N laps=N skill=N" and "lineup:" (40 places: '.' empty, 'h'
// local, 'r' robot, 'd' demo rider) follow "highlight:".
int rmtool_menu(int argc, char** argv);

// rmtool_ride.cpp
// ride NAME SECONDS THROTTLE [TRACK]: a bike of model NAME stands for 3 s, then rides with
// automatic shifting and clutch on flat ground or from the track's first start gate;
// prints distance, top speed, gear, rpm, upright, crashed and the standing sag.
int rmtool_ride(int argc, char** argv);

// rmtool_race.cpp
// race TRACK LAPS LINEUP [--seed N] [--seconds S] [--record NAME]: a headless race; prints
// "P POS SLOT NUMBER LAPS TIME" per finisher and "ticks: N".
int rmtool_race(int argc, char** argv);
// render-race TRACK LINEUP SECONDS W H OUT.png: the race of rmtool race (the laps of the
// settings) stepped for SECONDS, then one game frame of it (chase camera on the viewed
// rider, both overlays) drawn into the PNG; prints "ticks:" and "viewed:".
int rmtool_render_race(int argc, char** argv);
// demo PATH: a demo played headless; the same lines.
int rmtool_demo(int argc, char** argv);
// Ends the race (recording, playback, bikes, contacts, track) and closes the physics
// world; 1 when standard output could not be written, else 0.
int rmtool_race_world_close();
