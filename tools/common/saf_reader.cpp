/*
 * Parses an archive held whole in memory: header lines of size and name up to a lone "-", then the
 * members' bytes back to back in the same order. saf_put changes only the list, so the result must
 * be written out separately.
 */
#include "tools/common/saf_reader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

int saf_read(const std::string& path, std::vector<SafMember>* members)
{
    members->clear();
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    if (!in && bytes.empty()) {
        fprintf(stderr, "saf: cannot read %s\n", path.c_str());
        return 0;
    }
    size_t pos = 0;
    std::vector<std::pair<long, std::string>> header;
    for (;;) {
        const size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) {
            fprintf(stderr, "saf: %s has no end of header\n", path.c_str());
            return 0;
        }
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // Tested before parsing, since "-" holds no number and would be refused as a bad line.
        if (line == "-")
            break;
        char* rest = nullptr;
        const long size = strtol(line.c_str(), &rest, 10);
        // The name is everything after the first space, so it may contain spaces itself.
        if (size < 0 || !rest || *rest != ' ') {
            fprintf(stderr, "saf: bad header line in %s\n", path.c_str());
            return 0;
        }
        header.push_back({ size, std::string(rest + 1) });
    }
    for (const auto& h : header) {
        // After the 10-byte header "3 a\n2 b\n-\n", a starts at 10 and b at 13, so 15 bytes are
        // needed.
        if (pos + (size_t)h.first > bytes.size()) {
            fprintf(stderr, "saf: %s is cut short\n", path.c_str());
            return 0;
        }
        members->push_back({ h.second, bytes.substr(pos, (size_t)h.first) });
        pos += (size_t)h.first;
    }
    return 1;
}

void saf_put(std::vector<SafMember>* members, const std::string& name, const std::string& bytes)
{
    for (SafMember& m : *members)
        if (m.name == name) {
            m.bytes = bytes;
            return;
        }
    members->push_back({ name, bytes });
}
