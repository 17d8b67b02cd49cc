// png_io.h: PNG reading and writing through libpng over Streams: 8-bit RGB or RGBA mip
// chains for textures, 16-bit gray for the terrain's heights, and RGB screenshots.
// Names are data names ("@...") or plain paths, as stream_open takes them.
#pragma once
#include <cstdint>

// ---- reading (1 on success, 0 on failure; libpng's own messages go to stderr) -------
// An 8-bit chain (see image.h) with all levels built: 4 channels when the image has alpha
// or a transparency chunk, else 3. A text chunk containing "[mip_max_alpha]" makes the
// levels keep the largest alpha of each block.
int png_io_read_mips(const char* name, uint8_t** pixels, int* width, int* height, int* channels);
// width x height 16-bit gray samples in native order, rows in file order (malloc, the
// caller frees). Colour images are converted to gray, 8-bit values v become v x 257.
int png_io_read_gray16(const char* name, uint16_t** samples, int* width, int* height);

// ---- writing (1 only when every byte reached the file) ------------------------------
// 16-bit gray from native-order samples, rows in memory order.
int png_io_write_gray16(const char* name, const uint16_t* samples, int width, int height);
// 8-bit RGB taking the rows bottom-up, so an OpenGL read-back becomes an upright image.
int png_io_write_rgb(const char* name, const uint8_t* pixels, int width, int height);
