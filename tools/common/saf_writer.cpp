/*
 * Lays members out as one archive string, sizes and names first and contents after, and writes it
 * to disk. Members a = "xyz" and b = "hi" become "3 a\n2 b\n-\nxyzhi".
 */
#include "tools/common/saf_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

std::string saf_archive_bytes(const std::vector<SafMember>& members)
{
    std::string out;
    for (const SafMember& m : members)
        out += std::to_string(m.bytes.size()) + " " + m.name + "\n";
    out += "-\n";
    for (const SafMember& m : members)
        out += m.bytes;
    return out;
}

int saf_write(const std::string& path, const std::vector<SafMember>& members)
{
    const std::string bytes = saf_archive_bytes(members);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "saf: cannot create %s: %s\n", path.c_str(), strerror(errno));
        return 0;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as a failed write.
    if (fclose(f) != 0 || !written) {
        fprintf(stderr, "saf: cannot write %s\n", path.c_str());
        return 0;
    }
    return 1;
}

std::vector<SafMember> saf_zzzz_members()
{
    const int words = 262144;
    // The standard fixes this generator's output for a given seed, so the 1048576 bytes repeat on
    // every run.
    std::mt19937 mt(19800);
    std::string stamp(size_t(words) * 4, '\0');
    for (int i = 0; i < words; ++i) {
        const uint32_t w = uint32_t(mt());
        // Shifting puts the low byte first whatever the machine's byte order: 0x11223344 is stored
        // as 44 33 22 11.
        for (int b = 0; b < 4; ++b)
            stamp[size_t(i) * 4 + size_t(b)] = char(uint8_t(w >> (8 * b)));
    }
    return { { "zzzz/stamp.bin", stamp } };
}
