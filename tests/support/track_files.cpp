/*
 * Builds a small PPM in memory and writes named files through test_env_write_file, which creates
 * missing folders and replaces old contents.
 */
#include "support/track_files.h"

#include "support/test_env.h"

std::string test_ppm_4x4(int r, int g, int b)
{
    std::string s = "P6\n4 4\n255\n";
    // One pixel is three raw bytes, so the body is 48 bytes.
    for (int i = 0; i < 16; ++i)
        s += std::string{ (char)r, (char)g, (char)b };
    return s;
}

void test_game_file(const std::string& name, const std::string& bytes)
{
    test_env_write_file(test_env_game_folder() + "/" + name, bytes);
}

void test_write_track_files(const std::string& folder, const std::vector<TrackFile>& files)
{
    for (const TrackFile& f : files)
        test_env_write_file(folder + "/" + f.name, f.bytes);
}
