// saf_writer.h: writes .saf archives (header lines "SIZE NAME\n", the line "-\n", then the
// members' bytes back to back) for mkdata and the tests, and the canonical zzzz.saf.
#pragma once
#include <string>
#include <vector>

struct SafMember {
    std::string name;  // '/'-separated, relative to the data folder
    std::string bytes;
};

// The whole archive as bytes.
std::string saf_archive_bytes(const std::vector<SafMember>& members);
// Writes the archive to path; 1, or 0 after one line on stderr.
int saf_write(const std::string& path, const std::vector<SafMember>& members);

// The one member of the canonical zzzz.saf: zzzz/stamp.bin, 262,144 MT19937 words from
// seed 19800, little-endian. The start-up data check digests this file's first MiB.
std::vector<SafMember> saf_zzzz_members();
