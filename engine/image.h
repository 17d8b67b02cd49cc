// image.h: the image readers (PPM, PGM and the lossless predictive format "H6"/"H7") and
// the mip chains every texture is uploaded from. PNG lives in png_io.h. All reading goes
// through Streams, so images may sit in archives or be gzip-compressed.
//
// A mip chain ("MipImage") is one heap block: level 0 followed by every half-size level
// down to 1 x 1 (sides halved, rounded down, never below 1), rows back to back, the first
// row stored being the file's first row; 3 (RGB) or 4 (RGBA) bytes per pixel. The block
// comes from malloc and whoever receives it frees it with free().
#pragma once
#include <cstddef>
#include <cstdint>

struct Stream;

enum {
    IMAGE_MAX_SIDE = 16384, // larger sides fail the read
};

// ---- mip chains -------------------------------------------------------------------
// Bytes of a whole chain; 0 when a side is outside 1..IMAGE_MAX_SIDE or channels outside 1..4.
size_t image_mip_bytes(int width, int height, int channels);
// A zeroed block for a whole chain; null when the sides are out of range or the memory
// cannot be had (a huge header fails its read instead of ending the program).
uint8_t* image_alloc_mips(int width, int height, int channels);
// Fill every level after level 0 in place with image_reduce_level (channels 3 or 4).
void image_build_mips(uint8_t* pixels, int width, int height, int channels, int max_alpha);
// The same for a chain whose rows from filled_rows on are still zero, as image_alloc_mips
// left them (a file cut short, or only a header): their rows in every level stay zero
// without being computed.
void image_build_mips_filled(uint8_t* pixels, int width, int height, int channels, int max_alpha,
                             int filled_rows);
// The same with the plain filter.
void image_build_mips_rgb(uint8_t* pixels, int width, int height);
void image_build_mips_rgba(uint8_t* pixels, int width, int height);
// Writes the level below the given one right behind it. Pixels of 4 channels are
// averaged weighted by alpha; max_alpha keeps the largest alpha instead of the mean.
// An odd last row or column is left out. At least one side must exceed 1.
void image_reduce_level(uint8_t* pixels, int width, int height, int channels, int max_alpha);

// ---- readers (1 on success, 0 on failure; nothing is logged) -----------------------
// "P3"/"P6" or "H6"/"H7" (alpha dropped) from the stream: an RGB chain with all levels.
int image_read_rgb(Stream* s, uint8_t** pixels, int* width, int* height);
// A PNG (RGB widened with alpha 255) or an "H6"/"H7" file by data name or path: an RGBA
// chain with all levels built.
int image_read_rgba(const char* name, uint8_t** pixels, int* width, int* height);
// The readers behind the dispatchers, called after the first token ("%15s") was read.
// Both build all levels.
int ppm_read(const char* token, Stream* s, uint8_t** pixels, int* width, int* height);
int image_read_predictive(const char* token, Stream* s, uint8_t** pixels, int* width,
                          int* height, int channels);
// The texture loader's reader, after the token: "P3"/"P6" (channels 3) or "H6"/"H7"
// (channels 3 or 4) into a block with room for the whole chain, level 0 only, so that the
// loader builds the levels once, after any resampling. Rows from *filled_rows on are zero.
int image_read_level0(const char* token, Stream* s, int channels, uint8_t** pixels, int* width,
                      int* height, int* filled_rows);
// "P5"/"P2" gray, one byte per pixel, level 0 only.
int pgm_read(Stream* s, uint8_t** pixels, int* width, int* height);
