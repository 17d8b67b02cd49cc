// track_ground.h: the ground files of generated tracks, as bytes: the default track
// millbrook for mkdata, and small grounds for the tests and benchmarks. Everything is
// deterministic: the same call gives the same bytes.
#pragma once
#include <string>
#include <vector>

struct TrackFile {
    std::string name;  // relative to the track folder
    std::string bytes;
};

// A point of a generated circuit's centreline.
struct TrackLinePoint {
    float x, z;      // feet
    float tx, tz;    // unit heading
    float s;         // distance along the lap, ft
    float curvature; // 1/ft, positive turning from +x toward +z: to the rider's right (y up)
};

// A feature of a generated circuit, from s to s + length along the centreline.
struct TrackFeature {
    std::string kind; // "double", "tabletop", "whoops", "left berm", "right berm"
    float s, length;
};

// A ground in memory, before it becomes files.
struct TrackGround {
    int level = 0;
    float spacing = 0;
    int samples = 0;
    std::vector<float> heights;          // samples^2, index ix + samples * iz
    std::vector<unsigned char> shading;  // 3 per point, stored (half-brightness) values
    std::vector<unsigned char> shadows;  // 1 per point, 0 lit .. 255 shadowed
    std::vector<unsigned char> tile_map; // p^2
    std::string tileinfo;                // the file's text
    std::string decals;                  // the file's text, empty for none
    float sun[3] = { 0, 1, 0 };          // unit, toward the sun
    float sun_color[3] = { 1, 1, 1 };
    float ambient[3] = { 0.5f, 0.5f, 0.5f };
    // Generated circuits only: the centreline every foot from the start line on, and its
    // features, for placing the track's objects and for checking the layout.
    std::vector<TrackLinePoint> line;
    std::vector<TrackFeature> features;
    float half_width = 0; // ft of dirt either side of the centreline
};

// The default track's ground: level 8 (513 samples a side) at 2 ft.
TrackGround track_ground_millbrook();
// The unit direction toward millbrook's sun, which lights its ground and stands in the sky.
void track_ground_millbrook_sun(float sun[3]);
// The line along which millbrook's start straight runs: start point and unit heading (x, z).
void track_ground_millbrook_start(float point[2], float heading[2]);

// Computes shadows from the heights and the sun, then the shading from the ground's own
// normals, the shadows and the light, as the game bakes it.
void track_ground_bake_light(TrackGround* g);

// The ground files: terrain.hf (heights inline after ':' when heights_inline, else in
// terrain.png), shadingx2.ppm, shadows.pgm, tilemap, tileinfo and, when there are
// decals, decals.
std::vector<TrackFile> track_ground_files(const TrackGround& g, int heights_inline);
// 16-bit gray PNG bytes of width x height native-order samples; empty on failure.
std::string track_ground_png16(const unsigned short* samples, int width, int height);
// The lighting file's sun lines for the ground's light.
std::string track_ground_lighting(const TrackGround& g);
