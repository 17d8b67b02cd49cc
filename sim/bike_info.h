// bike_info.h: the built-in table of bike models: geometry, masses, suspension ranges,
// gearing, torque curves, rider geometry and asset names, one row per model, and the old
// model names that callers map to current ones. The rows never change; a Bike copies one.
// Lengths in feet, masses in slugs, forces in lbf, angles in radians, engine speeds in rpm.
#pragma once

enum {
    BIKE_INFO_COUNT = 18,
    BIKE_TORQUE_BINS = 50, // bin k holds the torque at k * 500 rpm
    BIKE_GEARS = 6,
    BIKE_NAME_ALIAS_COUNT = 4,
    RIDER_BONES = 9,
};

enum BikeEngineType {
    BIKE_ENGINE_FOUR_STROKE = 0,
    BIKE_ENGINE_TWO_STROKE = 1,
};

// One model. Positions are rest positions of the body centres in bike coordinates: y up,
// the bike facing -z, the ground at y = 0.
struct BikeInfo {
    const char* name; // "ra250f(2009)"

    float front_axle[3]; // also the front wheel body's position
    float front_ring_radius, front_tube_radius, front_ring_mass, front_hub_radius, front_hub_mass;
    float rear_axle[3];
    float rear_ring_radius, rear_tube_radius, rear_ring_mass, rear_hub_radius, rear_hub_mass;
    float frame[3];
    float frame_mass;     // without the rider
    float frame_box[3];   // sides of the frame's mass box
    float steering_head[3]; // also the steering joint's anchor
    float swingarm[3];
    float swingarm_pivot[3]; // the swingarm joint's anchor
    float lower_fork[3];

    float fork_leg_spacing, fork_leg_length, fork_mass; // mass of both legs
    float fork_spring_min, fork_spring_max;   // lbf/ft at setup 0 and 1
    float fork_preload_min, fork_preload_max; // ft
    float fork_oil_level_min, fork_oil_level_max; // ft of air above the oil, > 0
    float fork_compression_damping, fork_rebound_damping; // base values, lbf s/ft
    float fork_travel; // ft

    float swingarm_box_mass; // each of the two boxes
    float shock_spring_min, shock_spring_max;
    float shock_preload_min, shock_preload_max;
    float shock_compression_damping, shock_rebound_damping;
    float swingarm_travel; // rad of full rear travel
    float shock_leverage_extended, shock_leverage_compressed; // ft

    float primary_ratio;
    int front_sprocket_teeth, rear_sprocket_teeth; // countershaft and rear
    float gear_ratios[BIKE_GEARS]; // a ratio <= 0: no such gear
    float engine_inertia;          // slug ft^2
    float closed_throttle_torque[BIKE_TORQUE_BINS]; // lbf ft
    float open_throttle_torque[BIKE_TORQUE_BINS];
    float downshift_rpm, upshift_rpm, limit_rpm; // automatic shifting and the limiter
    int engine_type; // BikeEngineType

    float rider_slide_direction[3]; // version-4 rider frames
    float rider[3];
    float rider_slide_lower, rider_slide_upper; // along the slide direction, ft
    float rider_mass;

    // Asset names ("@" data names).
    const char* frame_model;
    const char* frame_shape;
    const char* bike_texture;
    const char* upper_fork_model;
    const char* upper_fork_shape;
    const char* lower_fork_model;
    const char* lower_fork_shape;
    const char* swingarm_model;
    const char* swingarm_shape;
    const char* front_wheel_model;
    const char* front_wheel_shape;
    const char* rear_wheel_model;
    const char* rear_wheel_shape;
    const char* wheels_texture;
    const char* head_model;
    const char* head_texture;
    const char* rider_body_model;
    const char* rider_body_fp_model;
    const char* rider_shape;
    const char* rider_texture; // riding gear
    const char* side_plates_model;
    const char* front_plate_model;
    const char* rider_plate_model;

    // Rider geometry: points in the rider body, the steering head (grips) or the frame (pegs).
    float head_pivot[3];
    float left_shoulder[3], right_shoulder[3];
    float left_hip[3], right_hip[3];
    float left_grip[3], right_grip[3];
    float left_peg[3], right_peg[3];
    float upper_arm, forearm, thigh, shin;
    const float (*bone_rest)[3]; // RIDER_BONES rest points in the rider model's space
};

struct BikeNameAlias {
    const char* old_name;
    const char* name;
};

// The rows in table order, then a null entry.
extern const BikeInfo* const bike_infos[BIKE_INFO_COUNT + 1];
extern const BikeNameAlias bike_name_aliases[BIKE_NAME_ALIAS_COUNT];

// The row whose name equals name exactly, or null.
const BikeInfo* bike_info_find(const char* name);
// The row bike_create uses for a name: the last exact match, else the first row whose name
// contains "125" (when name does) or "250f", else row 0. Sets *exact to 0 for a fallback.
const BikeInfo* bike_info_lookup(const char* name, int* exact);
// The current name an old model name stands for; any other name comes back unchanged.
const char* bike_info_alias(const char* name);

// Suspension menu figures for a setup value x (clamped to 0..1).
float bike_info_fork_spring_rate_kgmm(const BikeInfo* row, float x);  // each of two springs
float bike_info_fork_preload_mm(const BikeInfo* row, float x);
float bike_info_fork_oil_level_mm(const BikeInfo* row, float x);
float bike_info_shock_spring_rate_kgmm(const BikeInfo* row, float x);
float bike_info_shock_preload_mm(const BikeInfo* row, float x);
float bike_info_front_sprocket(const BikeInfo* row); // teeth
float bike_info_rear_sprocket(const BikeInfo* row);
