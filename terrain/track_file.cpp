/*
 * Joins folder and file name with a slash, opens the result, and posts a message only when a
 * required file fails.
 */
#include "terrain/track_file.h"

#include <string>

#include "engine/msg.h"
#include "engine/stream.h"

Stream* track_open_file(const char* folder, const char* name, const char* mode, int required)
{
    const std::string path = std::string(folder) + "/" + name;
    Stream* s = stream_open(path.c_str(), mode);
    if (!s && required)
        msg_postf("Can't open '%.950s'", path.c_str());
    return s;
}
