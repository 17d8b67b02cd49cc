#include <cstdio>
#include <memory>

#include "engine/data_name.h"
#include "engine/msg.h"
#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "terrain/track_objects_internal.h"

int track_save_open(SaveFile* save, const char* file)
{
    const char* user = vfs_data_folder(0);
    const bool opened = user && current_track && data_name_is_safe(current_track) &&
                        save_file_open(save, (std::string(user) + current_track + "/" + file).c_str());
    if (!opened)
        msg_postf("Can't open '%s'\n", file);
    return opened;
}

int track_save_finish(SaveFile* save, int ok, const char* file)
{
    save_file_check(save, ok);
    if (save_file_commit(save))
        return 1;
    msg_postf("Error writing '%s'\n", file);
    return 0;
}

void track_hash_file(Ripemd160State* digest, const char* path)
{
    Stream* s = stream_open(path, "rb");
    if (!s)
        return;
    // The digest does not depend on how the bytes are cut; large pieces let the reads
    // bypass the stdio buffer and take a few system calls instead of one per 4 KiB.
    const size_t piece = 64 * 1024;
    std::unique_ptr<char[]> chunk(new char[piece]);
    int n;
    while ((n = stream_read(s, chunk.get(), (int)piece)) > 0)
        ripemd160_update(digest, chunk.get(), (size_t)n);
    stream_close(s);
}
