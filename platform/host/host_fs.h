// host_fs.h: the file-system operations the data folders need: where the user's and the
// program's folders are, folder creation and walking, a rename that never replaces, and
// handing a folder to the desktop's file manager; writes to a pipe whose reader left, and
// the room a pipe gives its writer.
#pragma once
#include <cstdint>
#include <cstdio>

// $XDG_DATA_HOME/Rutmoor/, else $HOME/.local/share/Rutmoor/. 0 when neither variable is
// set or the path does not fit size bytes.
int host_fs_user_folder(char* out, int size);
// The folder holding the running program (from /proc/self/exe), ending in '/'. 0 when it
// cannot be read or does not fit.
int host_fs_program_folder(char* out, int size);

// 1 when path names something stat() can read (following symbolic links).
int host_fs_stat(const char* path, int* is_folder, int64_t* size);
// 1 when path is a folder afterwards (created now or before).
int host_fs_make_folder(const char* path);

// Calls visit for every file below folder (recursively, following symbolic links), with
// its full path (folder, one '/', the entries' names) and size. Entries stat() cannot
// read are skipped; a folder already open further up the walk (a link loop) is not
// entered again. Returns 0 only when folder itself cannot be opened.
typedef void (*HostFsVisit)(const char* path, int64_t size, void* context);
int host_fs_walk(const char* folder, HostFsVisit visit, void* context);

// rename() that fails (errno EEXIST) when to already exists. 1 on success.
int host_fs_rename_noreplace(const char* from, const char* to);

// Starts "xdg-open path" (no shell) and does not wait for it. 1 when it was started.
int host_fs_open_in_desktop(const char* path);

// A write to a pipe or socket whose reader went away fails with an error (EPIPE) instead
// of ending the process.
void host_fs_ignore_broken_pipe();

// When out is a pipe, asks that it hold at least bytes, so that a writer of that many bytes
// at once never waits halfway for its reader; the system caps the room at its largest
// pipe size (/proc/sys/fs/pipe-max-size). Returns the pipe's room in bytes afterwards, 0
// when out is no pipe.
long host_fs_widen_pipe(FILE* out, long bytes);
