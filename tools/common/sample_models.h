// sample_models.h: the bike, rider and start-gate models of the sample data set, built
// from solids in each body's own frame (feet, y up, the bike facing -z), as the bike
// table's rest positions place them. mkdata writes them; benchmarks and tests reuse them.
//
// Texture layout: every textured part maps into one horizontal band of its texture, eight
// bands from the image's top (band 0) down, so plain colour bands already paint a model.
//   bike "<model>.png": 0 plastics, 1 plastic graphics, 2 frame, 3 engine, 4 seat,
//                       5 metal (silencer, fork tubes, pegs), 6 rubber, 7 dark parts
//   "wheels.png":       0 tyre, 1 knobs, 2 rim, 3 spokes, 4 hub, 5 brake disc and sprocket
//   "rider_body.png":   0 jersey, 1 jersey trim, 2 pants, 3 gloves, 4 boots, 5 knee guards,
//                       6 collar
//   "rider_head.png":   0 shell, 1 chin bar, 2 peak, 3 goggle lens, 4 goggle frame, 5 vents
// Number plates and the start-gate flap take their whole texture.
#pragma once
#include "tools/common/hv_mesh.h"

#include <string>
#include <vector>

struct SampleModelFile {
    std::string name; // the file name, e.g. "ra250f_frame.hv"
    HvModel model;
};

// The bike models without year (ra250f ... rd250f, ra125 ... re125).
extern const char* const sample_model_bikes[9];

// The six models of one bike: frame, fork upper and lower, swingarm, side and front plates.
std::vector<SampleModelFile> sample_models_bike(const char* bike);

// A livery whose file name holds two dashes picks models of its own: the tag between them
// is added to each model name ("ra250f_frame-works.hv").
constexpr const char* SAMPLE_WORKS_LIVERY = "ra250f-works-team";
constexpr const char* SAMPLE_WORKS_TAG = "-works";
// The works livery's six models, named with its tag.
std::vector<SampleModelFile> sample_models_works();
// Wheels (with their _lod5 variants), helmet, rider bodies (9 bones), rider plate and the
// start-gate flap.
std::vector<SampleModelFile> sample_models_shared();
// The detail variants drawn from farther away: "<name>_lod5.hv" (32 ft, half the sides)
// and "<name>_lod7.hv" (128 ft, a quarter) of every bike's frame, forks and swingarm, the
// works parts, the rider body and the helmet.
std::vector<SampleModelFile> sample_models_detail_variants();
// The rider body of the third-person view (first_person 0) or of the first-person view.
HvModel sample_model_rider_body(bool first_person);

// Writes every model and the bike, wheel and rider textures (with the roster's liveries
// "NAME-altN.png" and the works livery) into the folder out: most in
// models.saf as a release ships them, a few as plain files (one of them a detail variant
// of an archived model) so that both ways of finding a model and its variants are used.
// 1, or 0 after a line on stderr.
int sample_models_write(const std::string& out);
