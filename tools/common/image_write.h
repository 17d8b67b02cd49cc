// image_write.h: image files as bytes for mkdata and the tests: PNG (through libpng, rows
// top-down as given), binary PPM and the predictive "H6"/"H7" format the game reads.
#pragma once
#include <cstdint>
#include <string>

// channels: 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA, 8 bits each. text, when given, goes
// into a tEXt chunk ("Comment"). Empty on failure.
std::string image_png_bytes(const uint8_t* pixels, int width, int height, int channels,
                            const char* text = nullptr);
// "P6\n%d %d\n255\n" and the RGB bytes.
std::string image_ppm_bytes(const uint8_t* rgb, int width, int height);
// "H6 W H\n" (3 channels) or "H7 W H\n" (4) and one residual byte per channel and pixel.
std::string image_predictive_bytes(const uint8_t* pixels, int width, int height, int channels);
// Writes bytes to path, creating no folders; 1, or 0 after a line on stderr.
int image_write_file(const std::string& path, const std::string& bytes);
