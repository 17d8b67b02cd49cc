#include <cstdio>
#include <memory>

#include "engine/data_name.h"
#include "engine/msg.h"
#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "terrain/track_objects_internal.h"

int track_save_open(TrackSave* save, const char* file)
{
    save->stream = nullptr;
    const char* user = vfs_data_folder(0);
    if (user && current_track && data_name_is_safe(current_track)) {
        save->target = std::string(user) + current_track + "/" + file;
        save->temp = save->target + ".saving";
        save->stream = stream_open(save->temp.c_str(), "wb");
    }
    if (!save->stream)
        msg_postf("Can't open '%s'\n", file);
    return save->stream != nullptr;
}

int track_save_finish(TrackSave* save, int ok, const char* file)
{
    ok = stream_close(save->stream) && ok;
    save->stream = nullptr;
    if (ok && rename(save->temp.c_str(), save->target.c_str()) == 0)
        return 1;
    remove(save->temp.c_str());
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

const char* track_object_name(const char* name)
{
    if (data_name_is_safe(name))
        return name;
    talc_log_printf("Refusing the name '%.900s'\n", name ? name : "");
    return nullptr;
}
