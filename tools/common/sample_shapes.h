// sample_shapes.h: collision shapes of the sample data set as .shp text, and the seven
// shapes of the bike table's bodies. mkdata ships them; benchmarks and tests reuse them.
#pragma once
#include <string>
#include <vector>

#include "tools/common/saf_writer.h"

struct SampleSphere {
    float x, y, z, r, mu, kp, kd; // centre and radius in feet, friction, spring, damping
};

// The .shp text of the spheres.
std::string sample_shape_text(const std::vector<SampleSphere>& spheres);
// "generic_frame.shp" ... "generic_rider.shp": each body's spheres about its own origin.
std::vector<SafMember> sample_shapes_bike();
