/*
 * Gives a fuzz process a private folder tree, turns inputs into files inside it and builds a small
 * synthetic track there. fuzz_init has to run first: it sets the root and game paths that the
 * other functions build on and points the environment at them. Track loading goes through
 * fuzz_write_track, which sends its files through fuzz_write, and then hands the folder to
 * terrain_load. Failures end the process through die.
 */
#include "fuzz/support/fuzz_support.h"

#include "engine/runtime.h"
#include "platform/host/host_egl.h"
#include "terrain/terrain.h"
#include "tools/common/image_write.h"
#include "tools/common/track_ground.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
std::string root;
std::string game;

// Leaves through exit, not abort, so that the handler registered in fuzz_init still removes the
// temporary folder.
[[noreturn]] void die(const std::string& why)
{
    fprintf(stderr, "fuzz: %s\n", why.c_str());
    exit(1);
}

void remove_root() { std::filesystem::remove_all(root); }
} // namespace

void fuzz_init(int gl)
{
    // tmpfs when the machine has one: every input is written as a file.
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    std::string pattern = std::string(base) + "/rm_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data()))
        die("cannot make a temporary folder");
    root = pattern;
    // Registered only once root names a real folder. The string was constructed earlier, so at
    // exit the handler runs before its destructor.
    atexit(remove_root);
    game = root + "/game/";
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(root + "/xdg");
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    setenv("QB_HOME", game.c_str(), 1);
    setenv("TALC_LOGFILE", "/dev/null", 1);
    setenv("TALC_OPTIONS", "[errorbox:no]", 1);
    if (gl == FUZZ_GL && !host_egl_open_headless())
        die(std::string("no OpenGL context: ") + host_egl_error());
}

const std::string& fuzz_game_folder() { return game; }

std::string fuzz_write(const std::string& relative, const void* data, size_t size)
{
    const std::string path = game + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so the stream is tested after it: a full disk may
    // show up only here.
    out.close();
    if (!out)
        die("cannot write " + path);
    return path;
}

std::string fuzz_write(const std::string& relative, const std::string& bytes)
{
    return fuzz_write(relative, bytes.data(), bytes.size());
}

void fuzz_write_track()
{
    // The ground's placeholder and composed textures are rebuilt on every load: small
    // ones keep a load of the little track cheap, and their size is not what is fuzzed.
    ground_texture_size = 16;
    TrackGround g;
    g.level = 6;
    g.spacing = 2.0f;
    g.samples = 129;
    g.heights.resize(129 * 129);
    // A repeating sawtooth: ix = 1, iz = 2 gives (7 + 26) % 40 = 33, a height of 1.65. Heights
    // stay between 0 and 1.95.
    for (int iz = 0; iz < 129; ++iz)
        for (int ix = 0; ix < 129; ++ix)
            g.heights[ix + 129 * iz] = 0.05f * static_cast<float>((ix * 7 + iz * 13) % 40);
    g.tile_map.resize(64 * 64);
    // Every third entry is tile 1, the rest tile 0. As 64 is not a multiple of 3, the pattern
    // shifts from row to row: columns 0, 3, 6 in the first, 2, 5, 8 in the second.
    for (size_t i = 0; i < g.tile_map.size(); ++i)
        g.tile_map[i] = static_cast<unsigned char>(i % 3 == 0);
    g.tileinfo = "texture @fuzz_grass.png\nfriction 0.8 1\naddtile\n"
                 "texture @fuzz_dirt.png\nroll_resist 5 15 1\n"
                 "roost count=3 dig=0.2 size=0.15 r=110 g=150 b=70 fade_a=-384\naddtile\n";
    g.decals = "[40 50] 0.5 4 2.5 @fuzz_line.png\n";
    track_ground_bake_light(&g);
    for (const TrackFile& f : track_ground_files(g, 0))
        fuzz_write("fuzz_track/" + f.name, f.bytes);
    fuzz_write("fuzz_track/texturelist", std::string("@fuzz_grass.png\n@fuzz_dirt.png\n"));
    uint8_t pixels[8 * 8 * 4];
    // The cast keeps the low eight bits, so i = 7 gives 259 - 256 = 3. As 37 is odd, the 256 bytes
    // take each value once.
    for (int i = 0; i < 8 * 8 * 4; ++i)
        pixels[i] = static_cast<uint8_t>(i * 37);
    for (const char* name : { "fuzz_grass.png", "fuzz_dirt.png", "fuzz_line.png" })
        fuzz_write(name, image_png_bytes(pixels, 8, 8, 4));
}

std::string fuzz_track_file(const char* name) { return game + "fuzz_track/" + name; }

void fuzz_load_track_ground()
{
    fuzz_write_track();
    if (!terrain_load(terrain, "@fuzz_track"))
        die("the fuzz track's ground does not load");
}
