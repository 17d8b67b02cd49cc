// track_files.h: small writers for track tests: a flat-coloured texture, a file in the
// game folder (written before the first data-name open builds the file index) and a
// generated ground's files in a track folder.
#pragma once
#include <string>
#include <vector>

#include "tools/common/track_ground.h"

std::string test_ppm_4x4(int r, int g, int b); // a 4 x 4 binary PPM of one colour
void test_game_file(const std::string& name, const std::string& bytes);
void test_write_track_files(const std::string& folder, const std::vector<TrackFile>& files);
