/*
 * Turns lists of collision spheres into .shp text and builds from them the seven in-memory files
 * of a bike and its rider. sample_shapes_bike passes each body's spheres to sample_shape_text and
 * pairs the result with a file name; nothing is written to disk here.
 */
#include "tools/common/sample_shapes.h"

#include "tools/common/text_format.h"

std::string sample_shape_text(const std::vector<SampleSphere>& spheres)
{
    // The count comes first, then for each sphere its x, y and z on separate lines and the other
    // four numbers on one: the upper fork becomes 1, 0, 0, 0 and "0.35 0.6 8000 300".
    std::string s = text_format("%d\n", (int)spheres.size());
    for (const SampleSphere& p : spheres)
        s += text_format("%g\n%g\n%g\n%g %g %g %g\n", p.x, p.y, p.z, p.r, p.mu, p.kp, p.kd);
    return s;
}

// As the bike table places the bodies (feet, y up, forward -z): frame, forks, swingarm,
// the wheels' outer spheres and the rider.
std::vector<SafMember> sample_shapes_bike()
{
    const float mu = 0.6f, kp = 8000, kd = 300;
    return {
        { "generic_frame.shp", sample_shape_text({ { 0, 0.25f, -0.7f, 0.5f, mu, kp, kd },
                                                   { 0, -0.1f, 0.1f, 0.6f, mu, kp, kd },
                                                   { 0, 0.35f, 0.9f, 0.45f, mu, kp, kd } }) },
        { "generic_fork_upper.shp", sample_shape_text({ { 0, 0, 0, 0.35f, mu, kp, kd } }) },
        { "generic_fork_lower.shp", sample_shape_text({ { 0, 0, 0, 0.3f, mu, kp, kd } }) },
        { "generic_swingarm.shp", sample_shape_text({ { 0, 0, -0.5f, 0.3f, mu, kp, kd },
                                                      { 0, 0, 0.5f, 0.3f, mu, kp, kd } }) },
        { "front_wheel.shp", sample_shape_text({ { 0, 0, 0, 1.1f, 0.9f, 12000, 400 } }) },
        { "rear_wheel.shp", sample_shape_text({ { 0, 0, 0, 1.05f, 0.9f, 12000, 400 } }) },
        { "generic_rider.shp", sample_shape_text({ { 0, 1.2f, -1.0f, 0.45f, 0.5f, 6000, 250 },
                                                   { 0, 0.1f, -0.25f, 0.6f, 0.5f, 6000, 250 },
                                                   { 0, -0.55f, 0.6f, 0.5f, 0.5f, 6000, 250 } }) },
    };
}
