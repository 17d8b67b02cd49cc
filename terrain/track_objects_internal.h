// track_objects_internal.h: what the track-object files share inside terrain/: saving
// through a temporary file, hashing a file's raw bytes and the check on numbers from files.
#pragma once
#include <cmath>
#include <string>

struct Ripemd160State;
struct SaveFile;

// Opens a temporary file beside the user's copy of current_track's file; 0 after
// "Can't open '<file>'\n" when it cannot.
int track_save_open(SaveFile* save, const char* file);
// Closes it and renames it over the target when ok and every byte was written; otherwise
// removes it, keeps the old file and posts "Error writing '<file>'". Returns the outcome.
int track_save_finish(SaveFile* save, int ok, const char* file);

// Feeds the raw bytes of a file to digest in 1024-byte pieces; a missing file adds nothing.
void track_hash_file(Ripemd160State* digest, const char* path);
// 1 when all n numbers are finite: a number beyond float range reads as infinity.
inline bool track_all_finite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}
