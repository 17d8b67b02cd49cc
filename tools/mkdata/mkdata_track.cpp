// The default track millbrook: its ground, light and decal paint. The release form lives
// in millbrook.saf with its heights in terrain.png; the practice copy is a plain folder
// with the heights inline in terrain.hf, so both ways of storing a track are exercised.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/common/image_write.h"
#include "tools/common/saf_writer.h"
#include "tools/common/track_ground.h"
#include "tools/mkdata/mkdata.h"

namespace {

// A painted line: white, its long edges soft.
std::string start_line_png()
{
    const int w = 8, h = 64;
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[4 * ((size_t)y * w + x)];
            // 0 in the middle and 1 at the outer columns; the cube keeps the line solid until near
            // its edge. Alpha is 229 at x = 3, 146 at x = 1 and 0 at x = 0.
            const float edge = std::fabs((float)x - 3.5f) / 3.5f;
            // The grain adds 0 to 12, so the white stays within 235..247 and fits a byte.
            p[0] = p[1] = p[2] = (uint8_t)(235 + (y * 7 % 13));
            p[3] = (uint8_t)(230.0f * (1.0f - edge * edge * edge));
        }
    return image_png_bytes(px.data(), w, h, 4);
}

// Braking marks: dark rubber-and-dirt streaks fading toward both ends.
std::string skid_png()
{
    const int w = 16, h = 128;
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[4 * ((size_t)y * w + x)];
            // The half-pixel offset makes the fade symmetric and keeps both sines above zero, so
            // alpha runs from 0 in the corners to 169 in the middle.
            const float across = std::sin(3.14159265f * ((float)x + 0.5f) / (float)w);
            const float along = std::sin(3.14159265f * ((float)y + 0.5f) / (float)h);
            const int grain = (x * 31 + y * 17) % 23;
            p[0] = (uint8_t)(52 + grain);
            p[1] = (uint8_t)(40 + grain);
            p[2] = (uint8_t)(30 + grain / 2);
            p[3] = (uint8_t)(170.0f * across * along);
        }
    return image_png_bytes(px.data(), w, h, 4);
}

// Stops at the first failure and leaves the files already written. A folder that exists is no
// error.
int write_folder(const std::string& folder, const std::vector<TrackFile>& files)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        fprintf(stderr, "mkdata: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 0;
    }
    for (const TrackFile& f : files)
        if (!image_write_file(folder + "/" + f.name, f.bytes))
            return 0;
    return 1;
}

} // namespace

// Has to run before mkdata_track_objects, which reads this archive back, takes the sun lines from
// its lighting member and adds its own files.
int mkdata_track(const std::string& out)
{
    const TrackGround g = track_ground_millbrook();
    const std::string lighting = track_ground_lighting(g);

    std::vector<SafMember> members;
    for (const TrackFile& f : track_ground_files(g, 0))
        members.push_back({ "millbrook/" + f.name, f.bytes });
    members.push_back({ "millbrook/desc", "Millbrook\nA rolling moorland circuit: start straight, "
                                          "a double, a tabletop, whoops and bermed turns both ways.\n" });
    members.push_back({ "millbrook/lighting", lighting });
    members.push_back({ "millbrook/start_line.png", start_line_png() });
    members.push_back({ "millbrook/skid.png", skid_png() });
    // Checked before anything is written, so a picture that fails to encode leaves an earlier
    // archive untouched.
    for (const SafMember& m : members)
        if (m.bytes.empty()) {
            fprintf(stderr, "mkdata: could not encode %s\n", m.name.c_str());
            return 0;
        }
    if (!saf_write(out + "/millbrook.saf", members))
        return 0;

    // Names carry no millbrook/ prefix here, because the folder itself is the track. The archive
    // is already on disk by now, so a failure from here on returns 0 but leaves it there.
    std::vector<TrackFile> practice = track_ground_files(g, 1);
    practice.push_back({ "desc", "Millbrook Practice\nThe Millbrook ground on its own, for practice.\n" });
    practice.push_back({ "lighting", lighting });
    return write_folder(out + "/millbrook_practice", practice);
}
