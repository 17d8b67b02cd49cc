// track_list.h: the tracks of the data set, found once per run: every folder holding
// "terrain.hf" or "terrain.hf.gz", shown by the first line of its "desc" file or else by
// its folder name, sorted by that name without regard to case.
#pragma once

extern const char** track_folders; // interned; parallel to track_names
extern const char** track_names;
extern int track_count;

// Scans the data-file index; the number of tracks (0: the caller reports "No tracks
// found"). A second call rebuilds the lists from the same index. A folder whose name is
// not a safe data name (an archive member named "../x/terrain.hf") is logged and left out.
int track_list_discover();
// The index of folder in the lists (exact comparison), or -1. A track name from outside
// (the command line, a demo, a server) is accepted only when it is listed.
int track_list_find(const char* folder);
// The display name of a folder in the list, or null when it is not listed.
const char* track_list_display_name(const char* folder);
// The first line of "@" folder "/desc", else the folder name itself (interned).
const char* track_list_read_desc(const char* folder);
