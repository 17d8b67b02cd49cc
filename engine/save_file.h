// save_file.h: saving files without ever losing the old ones. A file is written under a
// temporary name beside its target, every write and the close are checked, and only then
// is it renamed over the target; otherwise the temporary file goes and the old file stays.
// A set of files commits all or none. Every file the player owns is written through here.
// Messages are the callers': these functions post nothing.
#pragma once
#include <deque>
#include <string>

struct Stream;

struct SaveFile {
    std::string target; // plain path
    std::string temp;   // target + ".saving"
    Stream* stream = nullptr; // open on temp while writing; null before the open, after the close
    int ok = 0;               // 0 once the open, a write or the close failed
};

// ---- one file ---------------------------------------------------------------------------
// Opens the temporary file for writing, creating missing folders. 0 when it cannot.
int save_file_open(SaveFile* f, const char* target);
// For writers that take a path (temp) instead of a stream: names the temporary file
// without opening it; the writer's outcome goes to save_file_check.
void save_file_prepare(SaveFile* f, const char* target);
// Records the outcome of a write (non-zero: it wrote everything); returns f->ok.
int save_file_check(SaveFile* f, int wrote);
// Closes the stream when open; returns f->ok, which a failed close clears.
int save_file_close(SaveFile* f);
// Closes, then renames temp over target when every write and the close succeeded; else
// removes temp. 1 only when the target now holds the new contents.
int save_file_commit(SaveFile* f);
// Closes and removes temp; the target is left as it was.
void save_file_discard(SaveFile* f);

// ---- a set of files that commits all or none ------------------------------------------------
struct SaveSet {
    std::deque<SaveFile> files; // in commit order; the pointers handed out stay valid
    const SaveFile* failed = nullptr; // after a failed commit: the file that failed
};

// Adds a file and opens it (save_file_open); the result is null only when it could not be
// opened (it stays in the set, so a commit fails and a discard removes it).
SaveFile* save_set_open(SaveSet* set, const char* target);
// Adds a file for a path writer (save_file_prepare).
SaveFile* save_set_prepare(SaveSet* set, const char* target);
// Closes every file; when all were written whole, renames them over their targets in
// order, each old target first moved aside to target + ".kept". When any rename fails the
// files already in place are taken back: the kept copies return over their targets, and
// targets that were new are removed. 1 when every target holds its new contents; on 0
// every old file is as it was and no temporary file is left. set->failed names the file.
int save_set_commit(SaveSet* set);
// Closes and removes every temporary file.
void save_set_discard(SaveSet* set);
