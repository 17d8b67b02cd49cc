// bike.h: one rider's motorcycle and body in the simulation: the Bike record (a copy of its
// model's table row, seven bodies and six joints, the wheel contacts, the rider's inputs,
// the setup, the drivetrain, race progress and crash state), its assembly and release, the
// operations on the whole bike, the rider frames it packs and applies, and the accessors
// the game, menus, HUD and settings use. The dynamics of a step live in the bike update.
// The rider slot table (race.h) owns every Bike. Main thread only.
// Units: feet, seconds, slugs, lbf, radians; engine speeds in rad/s inside the record,
// rpm at the accessors; ticks are sim_tick values.
#pragma once
#include <cstdint>

#include <ode/ode.h>

#include "engine/talc_base.h"
#include "sim/bike_info.h"
#include "sim/race_timing.h"
#include "sim/racing_line.h"
#include "sim/wheel_contact.h"

struct Model;
struct Shape;

// Speed limits of the low-speed assists, ft/s.
constexpr float slow_speed = 15.0f;
constexpr float crawl_speed = 5.0f;

enum {
    BIKE_BODY_FRAME = 0,
    BIKE_BODY_FRONT_WHEEL = 1,
    BIKE_BODY_REAR_WHEEL = 2,
    BIKE_BODY_STEERING_HEAD = 3,
    BIKE_BODY_LOWER_FORK = 4,
    BIKE_BODY_SWINGARM = 5,
    BIKE_BODY_RIDER = 6,
    BIKE_BODY_COUNT = 7,

    BIKE_JOINT_FRONT_AXLE = 0, // hinge (lower fork, front wheel)
    BIKE_JOINT_REAR_AXLE = 1,  // hinge (swingarm, rear wheel)
    BIKE_JOINT_STEERING = 2,   // hinge (steering head, frame)
    BIKE_JOINT_FORK = 3,       // slider (steering head, lower fork)
    BIKE_JOINT_SWINGARM = 4,   // hinge (swingarm, frame)
    BIKE_JOINT_RIDER = 5,      // hinge-2 (rider, frame)
    BIKE_JOINT_COUNT = 6,

    BIKE_NUMBER_MAX = 7,        // characters of the rider number
    BIKE_CRASH_TICKS = 512,     // crash timer at an ejection

    RIDER_FRAME_SIZE = 39,    // the frame of the race protocol and of version-5 demos
    RIDER_FRAME_V4_SIZE = 26, // version-4 demos only
};

// Flags byte: riding-assist switches.
enum : uint8_t {
    BIKE_FLAG_AIR_STEERING = 0x01,
    BIKE_FLAG_STOP_WHEELIES_ENGINE = 0x02, // stop-wheelies mode bit 0
    BIKE_FLAG_STOP_WHEELIES_BRAKE = 0x04,  // stop-wheelies mode bit 1
    BIKE_FLAG_FRONT_ANTILOCK = 0x08,
    BIKE_FLAG_REAR_ANTILOCK = 0x10,
    BIKE_FLAG_AUTO_SHIFT = 0x20,
    BIKE_FLAG_AUTO_DAB = 0x40,
    BIKE_FLAG_ARCADE = 0x80,
    BIKE_FLAGS_DEFAULT = 0x0d,
};

// Riding-assist and brake setup; each field is fed by the settings key of its name.
struct BikeSettings {
    float roll_damping;         // 0..200, steering torque per rad/s of roll rate
    float leveling;             // 0..200, steering torque per radian of lean
    float roll_limit_factor;    // 0..64
    float roll_limit_angle;     // 0..pi, rad
    float steering_damping;     // 0..100
    float steering_strength;    // 0..200
    float max_steering_force;   // 0..1000
    float direct_steering;      // 0..1
    float slow_damping_speed;   // 0..100, ft/s
    float slow_damping_factor;  // 1..10
    float land_damping_falloff; // 0..1, s
    float land_damping_factor;  // 1..3
    float auto_clutch_rpms;     // 0..5000, rpm
    float brake_torque;         // 0..500, lbf ft
    float rear_brake_torque;    // 0..500, lbf ft
    float max_dab_speed;        // slow_speed + 1 .. slow_speed + 15, ft/s
};

// The robot rider's state (human riders keep it zero, personality index 0).
struct BikeRobotState {
    int next_segment;       // next segment to append
    int followed_cursor;    // index into the followed line
    int last_advance_tick;  // sim_tick of the last cursor advance
    int recovery_count;
    int personality;        // index into the personality table
    float reaction_time;    // s
    float throttle_memory;
    int lean_limit_tick;    // sim_tick of the last target-speed cut by the grip limit
};

struct Bike {
    BikeInfo info; // private copy of the model's row
    dBodyID bodies[BIKE_BODY_COUNT];
    dJointID joints[BIKE_JOINT_COUNT];
    dJointFeedback joint_feedback[BIKE_JOINT_COUNT]; // the last step's, read by the update
    WheelContact front_contact, rear_contact;

    // Control inputs, written every step before the world tick.
    float throttle;    // 0..1
    float clutch;      // 0..1, 1 fully engaged
    float front_brake, rear_brake; // 0..1
    float steer;       // -1..1, +1 left
    float sit;         // 0..1
    float foot_down;   // 0..1: rises 8/s while dabbing or crashed, falls 4/s
    float back_up;     // 0..1
    float lean;        // -1..1, +1 backward
    int gear;          // 0..5, 0 = first; always a gear with a positive ratio, or 0
    int last_shift_input; // -1..1

    // Drivetrain and suspension.
    float engine_angle;   // rad, engine rotation over the overall ratio, in [-pi, pi]
    float engine_speed;   // rad/s at the crankshaft
    float engine_inertia; // slug ft^2
    float final_drive;    // rear teeth / front teeth after adjustment
    float fork_compression_damping, fork_rebound_damping; // lbf s/ft
    float fork_spring_rate; // lbf/ft
    float fork_preload;     // ft
    float fork_oil_level;   // ft of air above the oil
    float shock_compression_damping, shock_rebound_damping;
    float shock_spring_rate;
    float shock_preload;
    float rider_vertical_spring, rider_vertical_damping;   // 0..1
    float rider_fore_aft_spring, rider_fore_aft_damping;   // 0..1

    RaceProgress progress; // gate counter, gate ticks, finished
    GrowArray line_recordings[2]; // of LineSample, one buffer per segment parity
    int recording_cancel_mask;    // one bit per recording buffer
    GrowArray followed_line;      // of LineSample: the line a robot follows
    BikeRobotState robot;
    int followed_line_ring[4];    // racing-line pieces a robot follows
    float total_mass;             // slugs, the seven bodies at build time
    BikeSettings settings;

    // Drawing and collision resources; any may be absent (null or 0). Models and
    // textures belong to their caches; the shapes are the bike's own instances.
    Model* frame_model;
    Shape* frame_shape;
    unsigned bike_texture, bike_normal_texture, bike_specular_texture;
    Model* upper_fork_model;
    Shape* upper_fork_shape; // carried by the steering-head body
    Model* lower_fork_model;
    Shape* lower_fork_shape;
    Model* swingarm_model;
    Shape* swingarm_shape;
    Model* front_wheel_model;
    Shape* front_wheel_shape;
    Model* rear_wheel_model;
    Shape* rear_wheel_shape;
    unsigned wheels_texture, wheels_normal_texture, wheels_specular_texture;
    Model* head_model;
    Model* rider_body_model;
    Model* rider_body_fp_model; // first-person view
    Shape* rider_shape;
    unsigned head_texture, head_normal_texture, head_specular_texture;
    unsigned rider_texture, rider_normal_texture, rider_specular_texture; // riding gear
    Model* side_plates_model;
    Model* front_plate_model;
    Model* rider_plate_model;
    unsigned number_plate_texture; // 128 x 128, the bike's own
    char number[BIKE_NUMBER_MAX + 1];
    int slot; // 0..39

    // Collisions and crashes.
    int last_bike_contact_tick; // -1: none
    int down_state;             // 0 up, 1 newly down, 2 down and counted
    float landing_damping_multiplier; // >= 1
    int crash_timer;            // ticks; 0 while the rider sits on the bike
    float left_foot_position[3], left_foot_velocity[3];   // the thrown rider's feet
    float right_foot_position[3], right_foot_velocity[3];
    float rider_velocity_ring[4][3]; // indexed by sim_tick mod 4
    float steering_ramp;        // <= 1000, cap of the steering torque

    // Rider frames.
    float previous_positions[BIKE_BODY_COUNT][3]; // after the last reset or applied frame
    float saved_linear_velocities[BIKE_BODY_COUNT][3];
    float saved_angular_velocities[BIKE_BODY_COUNT][3];

    uint8_t flags; // BIKE_FLAG_*
};

// ---- create and free ----------------------------------------------------------------------
// A new bike of the named model (an unknown name takes a fallback row and posts a message)
// in ode_world, at rest at the origin. The texture paths are "@" names of graphics
// variants, or null for the model's defaults. Needs an OpenGL context for the textures.
Bike* bike_create(const char* model_name, int slot, const char* number,
                  const char* rider_texture_path, const char* head_texture_path,
                  const char* bike_texture_path, const char* wheels_texture_path);
// Releases the bodies, joints, lists, number plate and shapes; models and textures stay
// in their caches. Null is ignored.
void bike_destroy(Bike* bike);

// ---- the whole bike -------------------------------------------------------------------------
// Every body at its rest pose about the origin, all simulation state cleared.
void bike_reset_pose(Bike* bike);
void bike_translate(Bike* bike, float dx, float dy, float dz);
// For a bike in the rest pose: turns it about the world origin.
void bike_rotate(Bike* bike, float ax, float ay, float az, float angle);
void bike_enable(Bike* bike);
void bike_disable(Bike* bike);
void bike_save_velocities(Bike* bike);
void bike_restore_velocities(Bike* bike);
// Moves a remote bike n ticks on from its last applied frame, kept above the ground.
void bike_extrapolate(Bike* bike, int n);

// ---- rider frames -------------------------------------------------------------------------
// Writes RIDER_FRAME_SIZE bytes (version 5).
void bike_pack_frame(const Bike* bike, uint8_t frame[RIDER_FRAME_SIZE]);
// Poses the bike from a frame of version 4 (RIDER_FRAME_V4_SIZE bytes) or 5 (any other
// version value); ticks since the previously applied frame, 0: velocities are left alone.
void bike_apply_frame(Bike* bike, const uint8_t* frame, int version, int ticks);

// ---- control inputs (crashed = crash timer > 0) ------------------------------------------
void bike_set_throttle(Bike* bike, float x);   // 0..1; 0 while crashed
void bike_set_clutch(Bike* bike, float x);     // 0..1
void bike_set_front_brake(Bike* bike, float x);
void bike_set_rear_brake(Bike* bike, float x);
void bike_set_steer(Bike* bike, float x);      // -1..1
void bike_set_sit(Bike* bike, float x);        // 0..1; 0 while crashed
void bike_set_back_up(Bike* bike, float x);    // 0..1; 0 while crashed
void bike_set_lean(Bike* bike, float x);       // -1..1; 0 while crashed
// s = -1, 0 or +1: shifts once per change of s; nothing while crashed.
void bike_shift(Bike* bike, int s);
// The gear nearest to g (clamped to 0..5) downward whose ratio is positive, else 0.
int bike_gear_clamp(const Bike* bike, int g);

// ---- setup (each clamps to the range in BikeSettings) --------------------------------------
void bike_init_settings(Bike* bike); // the defaults and the values derived from the row
void bike_set_leveling(Bike* bike, float x);
void bike_set_roll_damping(Bike* bike, float x);
void bike_set_roll_limit_angle(Bike* bike, float x);
void bike_set_roll_limit_factor(Bike* bike, float x);
void bike_set_steering_damping(Bike* bike, float x);
void bike_set_steering_strength(Bike* bike, float x);
void bike_set_max_steering_force(Bike* bike, float x);
void bike_set_direct_steering(Bike* bike, float x);
void bike_set_slow_damping_speed(Bike* bike, float x);
void bike_set_slow_damping_factor(Bike* bike, float x);
void bike_set_land_damping_falloff(Bike* bike, float x);
void bike_set_land_damping_factor(Bike* bike, float x);
void bike_set_auto_clutch_rpms(Bike* bike, float x);
void bike_set_brake_torque(Bike* bike, float x);
void bike_set_rear_brake_torque(Bike* bike, float x);
void bike_set_max_dab_speed(Bike* bike, float x); // ft/s
void bike_set_air_steering(Bike* bike, int on);   // lowest bit counts
void bike_set_stop_wheelies(Bike* bike, int mode); // 0 no, 3 yes, 2 front only
void bike_set_front_antilock(Bike* bike, int on);
void bike_set_rear_antilock(Bike* bike, int on);
void bike_set_auto_shift(Bike* bike, int on);
void bike_set_auto_dab(Bike* bike, int on);
void bike_set_arcade(Bike* bike, int on);
// Teeth added to the row's countershaft and rear sprockets (at least 3 teeth each).
void bike_set_sprocket_adjustment(Bike* bike, float front, float rear);
// Dampings scale the row's base values by 0..2; spring, preload, oil pick 0..1 of a range.
void bike_set_fork_adjustment(Bike* bike, float compression, float rebound, float spring,
                              float preload, float oil);
void bike_set_shock_adjustment(Bike* bike, float compression, float rebound, float spring,
                               float preload);
void bike_set_rider_springs(Bike* bike, float vertical, float fore_aft);
void bike_set_rider_damping(Bike* bike, float vertical, float fore_aft);
// Share x of the rider's mass in the rider body, the rest in the frame; 0 < x <= 1.
void bike_set_rider_mass_distribution(Bike* bike, float x);

// ---- getters -------------------------------------------------------------------------------
float bike_get_throttle(const Bike* bike);
float bike_get_clutch(const Bike* bike);
int bike_get_gear(const Bike* bike);
dBodyID bike_get_frame_body(const Bike* bike);
dBodyID bike_get_rider_body(const Bike* bike);
const char* bike_get_model_name(const Bike* bike);
const char* bike_get_number(const Bike* bike);
int bike_get_engine_type(const Bike* bike); // BikeEngineType
// The names the textures in use were loaded under, or null.
const char* bike_get_bike_texture_name(const Bike* bike);
const char* bike_get_wheels_texture_name(const Bike* bike);
const char* bike_get_head_texture_name(const Bike* bike);
const char* bike_get_rider_texture_name(const Bike* bike);
float bike_get_speed_mph(const Bike* bike); // forward speed
float bike_get_leveling(const Bike* bike);
float bike_get_roll_damping(const Bike* bike);
float bike_get_roll_limit_angle(const Bike* bike);
float bike_get_roll_limit_factor(const Bike* bike);
float bike_get_steering_damping(const Bike* bike);
float bike_get_steering_strength(const Bike* bike);
float bike_get_max_steering_force(const Bike* bike);
float bike_get_direct_steering(const Bike* bike);
float bike_get_slow_damping_speed(const Bike* bike);
float bike_get_slow_damping_factor(const Bike* bike);
int bike_get_air_steering(const Bike* bike); // 0 or 1
int bike_get_front_antilock(const Bike* bike);
int bike_get_rear_antilock(const Bike* bike);
int bike_get_auto_shift(const Bike* bike);
int bike_get_auto_dab(const Bike* bike);
int bike_get_arcade(const Bike* bike);
int bike_get_stop_wheelies(const Bike* bike); // the 2-bit mode
float bike_get_limit_rpm(const Bike* bike);
int bike_is_down(const Bike* bike); // down and not finished (flaggers)

// ---- race timing (the rider's progress; lap lists from the loaded track) -------------------
int bike_get_gate_counter(const Bike* bike);
void bike_set_gate_counter(Bike* bike, int n); // also clears the down state
int bike_get_gate_tick(const Bike* bike, int e); // -1 when unknown
void bike_set_gate_tick(Bike* bike, int e, int tick);
int bike_get_lap_and_gate(const Bike* bike); // completed laps
int bike_get_gate_in_lap(const Bike* bike);
float bike_get_lap_time(const Bike* bike, int k); // seconds; k < 0: the last completed lap
int bike_check_finished(Bike* bike); // latched; the leader is classification entry 0

// ---- crashes -------------------------------------------------------------------------------
// Lowers foot down and, while crashed, moves the thrown rider's feet under gravity, kept
// above the ground, within reach of the hips and below the rider.
void bike_crash_limbs_step(Bike* bike);

// ---- assembly helpers ----------------------------------------------------------------------
// The variant form of base (an extension needed) for a texture path whose file name holds
// two "-": base without its extension, "-tag", extension. 0 and an empty out when there is
// no variant or it does not fit in size bytes (the NUL included).
int bike_variant_name(char* out, int size, const char* base, const char* texture_path,
                      const char* extension);
// The model of a graphics variant (or the plain model without a variant); null on failure,
// with a warning when warn is set.
Model* bike_load_variant_model(const char* name, const char* texture_path, int warn);
// The normal or specular map for a texture path, or for the default texture; 0 when none
// loads or the texture units do not allow it.
unsigned bike_find_normal_map(const char* texture_path, const char* default_name);
unsigned bike_find_specular_map(const char* texture_path, const char* default_name);
// A wheel's mass: a hub sphere and a ring of 16 spheres about the x axis, centred.
void bike_wheel_mass(dMass* m, float ring_radius, float tube_radius, float ring_mass,
                     float hub_radius, float hub_mass);
