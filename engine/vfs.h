// vfs.h: the data folders (the user's folder, then QB_HOME or the program's folder), the
// index of every data file and .saf archive member, renaming, opening the user's folder
// and the start-up check that the game data is present. Reading bytes is stream.h's job.
#pragma once

enum {
    VFS_MAX_FOLDERS = 2,
    VFS_MAX_JOINED_PATH = 511, // a data name joined to its folder; longer paths fail
    VFS_SAF_MAX_LINE = 1023,   // an archive header line including its '\n'
    VFS_CHECK_BYTES = 1048576, // the start of zzzz.saf that the data check digests
};

// The RIPEMD-160 of the first MiB of the canonical zzzz.saf of our data set.
extern const char* const VFS_GAME_DATA_DIGEST;

// One file of the index: a plain file in a data folder, or a member of an archive.
struct VfsEntry {
    char* path;   // the file to open (for a member, the archive)
    char* name;   // relative to its data folder, '/'-separated
    long  offset; // where the data starts in path (0 for a plain file)
    int   size;   // bytes
    int   folder; // data folder index; for a member: folder count + archive ordinal
};

// ---- start-up ---------------------------------------------------------------------
// Creates the user's folder, points the log at its lastlog.txt (unless TALC_LOGFILE names
// another file), then looks in each data folder for a zzzz.saf whose first MiB has the
// expected digest. 1 when found; 0 means "game data missing": main shows the error box
// "Problem starting Rutmoor" / "Can't find game data\n" and exits with code 1.
// Call it first, before any other log line.
int vfs_check_game_data();

// ---- queries ----------------------------------------------------------------------
// Data folder i (ending in '/'), or null when i is out of range. Built on first use.
const char* vfs_data_folder(int i);
int         vfs_data_folder_count();
// Every name of the index, sorted and unique, then a null pointer; built once per run, so
// files written later are not listed. Null only when out of memory. Owned by vfs.
const char* const* vfs_list_files();

// ---- editing ----------------------------------------------------------------------
// Renames a file; "@name" means that name in data folder 0. Never replaces an existing
// target. 1 on success, 0 (with a log line) otherwise.
int vfs_rename(const char* old_name, const char* new_name);
// Creates the user's folder and asks the desktop to show it (--open-home). 1 when the
// request was handed to the desktop.
int vfs_open_user_folder();

// ---- helpers ----------------------------------------------------------------------
// a + b in a new block (free()), with '\' turned into '/' and runs of '/' made one;
// null when either is null or memory runs out.
char* vfs_join_path(const char* a, const char* b);
