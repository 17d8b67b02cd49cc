/*
 * Sets up what data tests need: new folders named in the environment, and gzip members put
 * together by hand so that each optional header field can be asked for.
 */
#include "support/data_folders.h"

#include "engine/vfs_internal.h"
#include "support/test_env.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

TestDataFolders test_data_folders_fresh()
{
    TestDataFolders f;
    const std::string xdg = test_env_make_folder("xdg");
    f.user = xdg + "/Rutmoor";
    std::filesystem::create_directories(f.user);
    f.game = test_env_make_folder("game");
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("QB_HOME", f.game.c_str(), 1);
    // Comes after both variables are set, so the next lookup cannot find the old folders.
    vfs_reset();
    return f;
}

std::string test_gzip_bytes(const std::string& data, int flags)
{
    std::string out = { char(0x1f), char(0x8b), 8, char(flags), 1, 2, 3, 4, 0, 3 };
    // The 6 is the little-endian field length: two bytes of id, two of length, two of data.
    // Explicit lengths keep the embedded zero bytes.
    if (flags & GZIP_FEXTRA)
        out += std::string("\x06\x00" "AB\x02\x00xy", 8);
    if (flags & GZIP_FNAME)
        out += std::string("stamp.bin\0", 10);
    if (flags & GZIP_FCOMMENT)
        out += std::string("made by a test\0", 15);
    if (flags & GZIP_FHCRC) {
        // Covers all header bytes so far, so it must follow the other optional fields.
        const uint32_t c = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size())));
        out += char(c & 0xff);
        out += char((c >> 8) & 0xff);
    }
    z_stream z {};
    // Negative window bits give raw deflate without a zlib wrapper.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string deflated(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = uInt(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(z.total_out);
    deflateEnd(&z);
    out += deflated;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    const uint32_t size = uint32_t(data.size());
    // Little-endian, checksum before length.
    for (uint32_t v : { crc, size })
        for (int b = 0; b < 4; ++b)
            out += char((v >> (8 * b)) & 0xff);
    return out;
}
