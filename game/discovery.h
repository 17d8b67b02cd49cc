// discovery.h: what start-up finds once among the data files besides the tracks (which
// terrain/track_list.h finds): the demos the Playback Race list offers; the video modes of
// the Video Mode choice; and the numbering and saving of screenshots. Main thread only.
#pragma once

#include "game/settings.h"

struct TalcDisplayMode;

extern const char** demo_paths; // interned data names, in data-file order
extern const char** demo_names; // parallel display names
extern int demo_count;
// The Playback Race list's visible rows; demo_menu_rows.page is its page, kept between
// visits. Hit rectangles are filled when the list is drawn.
extern MenuPage demo_menu_rows;

struct VideoMode {
    int width, height; // 0 x 0: the first two entries
};

extern VideoMode* video_modes;   // parallel to the Video Mode choice's names
extern int video_mode_current;   // the index of the mode in use
extern int screenshot_next;      // the next screenshot's number; 0 before the first

// Every data file under "demos/" ending in ".qbdemo", shown by its base name without the
// last extension; the first page of the list filled. The count.
int demo_list_discover();
// The display name of a demo path: after the last "/", up to the last ".".
const char* demo_display_name(const char* path);

// "Default Fullscreen", "Windowed" and then every mode of list (entry 0 the current mode;
// ending in an all-zero entry) with entry 0's bit depth, as "%dx%d". Sets the Video Mode
// choice's names and count. Null list: only the first two. The entries.
int video_modes_build(const TalcDisplayMode* list);

// The number the next screenshot takes: on the first call one above the largest of the
// data files named "screenshot" and a number; then one more each call.
int screenshot_take_number();
// Reads the back buffer (screen_width x screen_height) and writes "@screenshot%03d.png";
// posts "Saved "...""; 1 when the file was written. Needs the OpenGL context.
int screenshot_save();
