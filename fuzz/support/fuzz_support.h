// fuzz_support.h: what the libFuzzer targets share. Each process gets its own data
// folders under a temporary folder (the log goes nowhere, no message box can wait), the
// input becomes a file that the reader opens by name as the game would, and readers that
// upload textures get the headless OpenGL context.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum { FUZZ_NO_GL = 0, FUZZ_GL = 1 };

// Call once from LLVMFuzzerInitialize. With FUZZ_GL it opens the EGL context or ends the
// process with a line on stderr.
void fuzz_init(int gl);
// $QB_HOME, the game folder, ending in '/'.
const std::string& fuzz_game_folder();
// Writes bytes to the game folder under a relative name (folders made as needed) and
// returns the plain path; ends the process when the file cannot be written.
std::string fuzz_write(const std::string& relative, const void* data, size_t size);
std::string fuzz_write(const std::string& relative, const std::string& bytes);
// A small sound track folder "@fuzz_track" in the game folder: a level-6 ground (heights
// in terrain.png, shading, shadows, tile map, two textured tiles, one decal) and the
// textures its tiles and decal name. Its files can then be replaced one at a time.
void fuzz_write_track();
// The plain path of a file of that track.
std::string fuzz_track_file(const char* name);
// Writes that track and loads its ground into the one Terrain record, so that the track
// objects can stand on it; ends the process when it does not load. Needs FUZZ_GL.
void fuzz_load_track_ground();
