/*
 * Generates a wavy ground in memory and writes it, with sky, flare and billboard files, as a track
 * that drawing tests can load. The ground, lighting and billboards go into the track folder, the
 * three textures into the game folder above it.
 */
#include "support/world_track.h"

#include <cmath>

#include "support/test_env.h"
#include "support/track_files.h"
#include "tools/common/track_ground.h"

void test_write_waves_ground(const std::string& folder)
{
    TrackGround g;
    g.level = 6;
    // 128 steps of 2 ft make the 256 ft side; with 64 tiles a side, a tile spans two steps or 4
    // ft.
    g.spacing = 2.0f;
    g.samples = 129;
    // x runs fastest, so point (ix, iz) lands at ix + 129 * iz.
    for (int iz = 0; iz < 129; ++iz)
        for (int ix = 0; ix < 129; ++ix)
            g.heights.push_back(2.0f * std::sin((float)ix * 0.1f) * std::cos((float)iz * 0.07f));
    g.tile_map.assign(64 * 64, 0);
    g.tileinfo = "addtile\n";
    track_ground_bake_light(&g);
    test_write_track_files(folder, track_ground_files(g, 1));
}

void test_write_world_track(const std::string& game, const std::string& name)
{
    const std::string folder = game + "/" + name;
    test_write_waves_ground(folder);
    test_env_write_file(game + "/world_sky.ppm", test_ppm_4x4(240, 240, 240));
    test_env_write_file(game + "/world_board.ppm", test_ppm_4x4(0, 200, 0));
    test_env_write_file(game + "/world_flare.ppm", test_ppm_4x4(255, 255, 255));
    test_env_write_file(folder + "/lighting",
                        "sky_n @world_sky.ppm\nsky_e @world_sky.ppm\nsky_s @world_sky.ppm\n"
                        "sky_w @world_sky.ppm\nsky_u @world_sky.ppm\nsky_env @world_sky.ppm\n"
                        "flare_element [ 0 1 ] [ 0.2 0 0 ] 0.2 @world_flare.ppm\n"
                        "flare_vector [ 0 0.5 -1 ]\n");
    test_env_write_file(folder + "/billboards", "[128 0 200] 10 1 @world_board.ppm\n");
}
