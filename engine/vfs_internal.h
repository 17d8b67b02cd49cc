// vfs_internal.h: the file index and data-name resolution for the stream layer, and a
// reset for tests that build several folder layouts in one process.
#pragma once
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"

// Opens the data name relative (the text after '@') for mode, as stream_open documents.
Stream* vfs_open_data_name(const char* relative, const char* mode);
// The index of VfsEntry, built on first use (sorted by name, then folder index).
const GrowArray* vfs_file_index();
// Forgets the folder list and the index; the next use builds them again.
void vfs_reset();
