// track_file.h: opening the files of a track folder. The folder is a data name ("@" and
// the folder's name); the loaders of the ground and of the track objects use it.
#pragma once

struct Stream;

// Opens folder + "/" + name with stream_open and mode. When required and it cannot be
// opened, posts "Can't open '<path>'" and returns null.
Stream* track_open_file(const char* folder, const char* name, const char* mode, int required);
