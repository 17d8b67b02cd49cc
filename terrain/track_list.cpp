/*
 * Builds two parallel arrays of track folders and display names from the data-file index, then
 * answers lookups by folder. track_list_discover counts candidates, allocates, fills and sorts;
 * the lookups scan the result and find nothing before it has run. The strings are interned, so
 * only the arrays themselves are freed on a rebuild.
 */
#include "terrain/track_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data_name.h"
#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"

const char** track_folders = nullptr;
const char** track_names = nullptr;
int track_count = 0;

namespace {


} // namespace

const char* track_list_read_desc(const char* folder)
{
    const std::string path = std::string("@") + folder + "/desc";
    Stream* s = stream_open(path.c_str(), "rb");
    if (!s)
        return string_intern(folder);
    std::string name;
    // A zero byte or the end of the file ends the name as a line break does.
    for (int c; (c = stream_getc(s)) > 0 && c != '\r' && c != '\n';)
        name += (char)c;
    stream_close(s);
    return string_intern(name.c_str());
}

int track_list_discover()
{
    free(track_folders);
    free(track_names);
    track_folders = track_names = nullptr;
    track_count = 0;
    const char* const* files = vfs_list_files();
    if (!files)
        mem_fatal();
    // This count is an upper bound for the arrays, because unsafe folders are dropped in the
    // second pass; track_count holds the real number.
    int kept = 0;
    for (int i = 0; files[i]; ++i)
        kept += string_ends_with(files[i], "/terrain.hf") || string_ends_with(files[i], "/terrain.hf.gz");
    if (kept == 0)
        return 0;
    track_folders = static_cast<const char**>(mem_alloc_or_die(sizeof(char*) * (size_t)kept));
    track_names = static_cast<const char**>(mem_alloc_or_die(sizeof(char*) * (size_t)kept));
    for (int i = 0; files[i]; ++i) {
        if (!string_ends_with(files[i], "/terrain.hf") && !string_ends_with(files[i], "/terrain.hf.gz"))
            continue;
        // Cuts at the last slash: "hills/terrain.hf.gz" gives "hills".
        const std::string folder(files[i], strrchr(files[i], '/'));
        if (!data_name_is_safe(folder.c_str())) {
            talc_log_printf("Skipping the track folder '%.900s'\n", folder.c_str());
            continue;
        }
        track_folders[track_count] = string_intern(folder.c_str());
        track_names[track_count] = track_list_read_desc(folder.c_str());
        ++track_count;
    }
    // Each later name that sorts before the one at i is swapped in; ties stay put.
    for (int i = 0; i + 1 < track_count; ++i)
        for (int j = i + 1; j < track_count; ++j)
            if (string_compare_nocase(track_names[j], track_names[i]) < 0) {
                // Both arrays must swap together, or a name would show for the wrong folder.
                std::swap(track_names[i], track_names[j]);
                std::swap(track_folders[i], track_folders[j]);
            }
    if (debug_level)
        for (int i = 0; i < track_count; ++i)
            talc_log_printf("%s -> %s\n", track_folders[i], track_names[i]);
    return track_count;
}

// A null folder skips the loop and gives -1, which track_list_display_name turns into null.
int track_list_find(const char* folder)
{
    for (int i = 0; folder && i < track_count; ++i)
        if (strcmp(track_folders[i], folder) == 0)
            return i;
    return -1;
}

const char* track_list_display_name(const char* folder)
{
    const int i = track_list_find(folder);
    return i < 0 ? nullptr : track_names[i];
}
