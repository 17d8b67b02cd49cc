// track_files.h: small writers for track-object tests: a flat-coloured texture and a file
// in the game folder (written before the first data-name open builds the file index).
#pragma once
#include <string>

std::string test_ppm_4x4(int r, int g, int b); // a 4 x 4 binary PPM of one colour
void test_game_file(const std::string& name, const std::string& bytes);
