// The bike's control inputs, setup, getters and race-timing accessors.
#include <cassert>
#include <cmath>

#include "engine/texture.h"
#include "sim/bike.h"
#include "sim/race.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

// A NaN fails both comparisons and comes back unchanged, so the setters that rely on this do not
// filter it out.
float clampf(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// x is not limited here: callers pass a constant or clamp it to 0..1 first. A range with a above b
// also works and simply runs downwards.
float range_at(float a, float b, float x)
{
    return a + (b - a) * x;
}

bool crashed(const Bike* b)
{
    return b->crash_timer > 0;
}

// Only the lowest bit of on counts, so 1 and 3 set the flag while 0 and 2 clear it. The other
// flags keep their state.
void set_flag(Bike* b, uint8_t flag, int on)
{
    b->flags = (on & 1) ? (uint8_t)(b->flags | flag) : (uint8_t)(b->flags & ~flag);
}

int get_flag(const Bike* b, uint8_t flag)
{
    return (b->flags & flag) ? 1 : 0;
}

// Fewer than 3 teeth count as 3. This keeps the sprocket ratio positive and its divisor away from
// zero, however large a negative adjustment is.
float teeth(float n)
{
    return n < 3 ? 3 : n;
}

} // namespace

// ---- control inputs ------------------------------------------------------------------------
void bike_set_throttle(Bike* b, float x) { b->throttle = crashed(b) ? 0 : clampf(x, 0, 1); }
// Clutch, brakes and steer are accepted during a crash, whereas sit, back_up and lean are stored
// as 0 while crash_timer is above zero. The test runs when the setter is called and does not touch
// a value stored earlier.
void bike_set_clutch(Bike* b, float x) { b->clutch = clampf(x, 0, 1); }
void bike_set_front_brake(Bike* b, float x) { b->front_brake = clampf(x, 0, 1); }
void bike_set_rear_brake(Bike* b, float x) { b->rear_brake = clampf(x, 0, 1); }
void bike_set_steer(Bike* b, float x) { b->steer = clampf(x, -1, 1); }
void bike_set_sit(Bike* b, float x) { b->sit = crashed(b) ? 0 : clampf(x, 0, 1); }
void bike_set_back_up(Bike* b, float x) { b->back_up = crashed(b) ? 0 : clampf(x, 0, 1); }
void bike_set_lean(Bike* b, float x) { b->lean = crashed(b) ? 0 : clampf(x, -1, 1); }

// Limits g to the table, then steps down past gears without a positive ratio. On a five-speed row,
// 7 becomes 5 and then 4. Gear 0 is accepted whatever its ratio, which also ends the loop.
int bike_gear_clamp(const Bike* b, int g)
{
    g = g < 0 ? 0 : (g > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : g);
    while (g > 0 && !(b->info.gear_ratios[g] > 0))
        --g;
    return g;
}

// Acts on a change of input, so holding the lever shifts once: the calls 1, 1, 0, 1 shift up
// twice. The 0 between them matters because it resets last_shift_input. Calls refused for a crash
// or an out-of-range s leave the remembered input alone.
void bike_shift(Bike* b, int s)
{
    if (crashed(b) || s == b->last_shift_input || s < -1 || s > 1)
        return;
    b->last_shift_input = s;
    // An upshift from the highest gear falls back to that same gear through the clamp.
    b->gear = bike_gear_clamp(b, b->gear + s);
}

// ---- setup ---------------------------------------------------------------------------------
void bike_init_settings(Bike* b)
{
    // The model's row must already be copied into b->info, because the sprocket ratio, suspension
    // and damping values below are derived from it.
    const BikeInfo& r = b->info;
    BikeSettings& s = b->settings;
    s.roll_damping = 60;
    s.leveling = 20;
    s.roll_limit_factor = 10;
    s.roll_limit_angle = PI / 4;
    s.steering_damping = 45;
    s.steering_strength = 75;
    s.max_steering_force = 400;
    s.direct_steering = 1;
    s.slow_damping_speed = 0;
    s.slow_damping_factor = 1;
    s.land_damping_falloff = 0.25f;
    s.land_damping_factor = 2;
    s.auto_clutch_rpms = 5000;
    s.brake_torque = 250;
    s.rear_brake_torque = 250;
    // Stored directly, without the limits around slow_speed that bike_set_max_dab_speed applies.
    s.max_dab_speed = 30;
    b->flags = BIKE_FLAGS_DEFAULT;

    // Countershaft turns for each turn of the rear wheel: 52 teeth driven by 13 give 4.
    b->final_drive = teeth((float)r.rear_sprocket_teeth) / teeth((float)r.front_sprocket_teeth);
    b->fork_compression_damping = r.fork_compression_damping;
    b->fork_rebound_damping = r.fork_rebound_damping;
    b->fork_spring_rate = range_at(r.fork_spring_min, r.fork_spring_max, 0.5f);
    b->fork_preload = range_at(r.fork_preload_min, r.fork_preload_max, 0.5f);
    // The oil level starts at the low end of its range, equal to an oil setting of 0 in
    // bike_set_fork_adjustment, while springs and preloads start halfway.
    b->fork_oil_level = r.fork_oil_level_min;
    b->shock_compression_damping = r.shock_compression_damping;
    b->shock_rebound_damping = r.shock_rebound_damping;
    b->shock_spring_rate = range_at(r.shock_spring_min, r.shock_spring_max, 0.5f);
    b->shock_preload = range_at(r.shock_preload_min, r.shock_preload_max, 0.5f);
    // These are fractions of 0..1 rather than physical rates, so 0.5 is the middle of what the
    // rider setters accept.
    b->rider_vertical_spring = b->rider_vertical_damping = 0.5f;
    b->rider_fore_aft_spring = b->rider_fore_aft_damping = 0.5f;
}

// The setters from here on store an out-of-range value as the nearest limit and give the caller no
// sign of it; the getters show what was kept.
void bike_set_leveling(Bike* b, float x) { b->settings.leveling = clampf(x, 0, 200); }
void bike_set_roll_damping(Bike* b, float x) { b->settings.roll_damping = clampf(x, 0, 200); }
void bike_set_roll_limit_angle(Bike* b, float x) { b->settings.roll_limit_angle = clampf(x, 0, PI); }
void bike_set_roll_limit_factor(Bike* b, float x) { b->settings.roll_limit_factor = clampf(x, 0, 64); }
void bike_set_steering_damping(Bike* b, float x) { b->settings.steering_damping = clampf(x, 0, 100); }
void bike_set_steering_strength(Bike* b, float x) { b->settings.steering_strength = clampf(x, 0, 200); }
void bike_set_max_steering_force(Bike* b, float x) { b->settings.max_steering_force = clampf(x, 0, 1000); }
void bike_set_direct_steering(Bike* b, float x) { b->settings.direct_steering = clampf(x, 0, 1); }
void bike_set_slow_damping_speed(Bike* b, float x) { b->settings.slow_damping_speed = clampf(x, 0, 100); }
// Both damping factors have 1 as their lower limit, so an argument of 0 is stored as 1.
void bike_set_slow_damping_factor(Bike* b, float x) { b->settings.slow_damping_factor = clampf(x, 1, 10); }
void bike_set_land_damping_falloff(Bike* b, float x) { b->settings.land_damping_falloff = clampf(x, 0, 1); }
void bike_set_land_damping_factor(Bike* b, float x) { b->settings.land_damping_factor = clampf(x, 1, 3); }
void bike_set_auto_clutch_rpms(Bike* b, float x) { b->settings.auto_clutch_rpms = clampf(x, 0, 5000); }
void bike_set_brake_torque(Bike* b, float x) { b->settings.brake_torque = clampf(x, 0, 500); }
void bike_set_rear_brake_torque(Bike* b, float x) { b->settings.rear_brake_torque = clampf(x, 0, 500); }
void bike_set_max_dab_speed(Bike* b, float x)
{
    // The limit must stay above slow_speed. Between the two speeds, bike_low_speed_support still
    // helps a bike that leans far with both wheels down, and that band would vanish if they met.
    // The value is also the divisor for the automatic sit.
    b->settings.max_dab_speed = clampf(x, slow_speed + 1, slow_speed + 15);
}

void bike_set_air_steering(Bike* b, int on) { set_flag(b, BIKE_FLAG_AIR_STEERING, on); }
void bike_set_stop_wheelies(Bike* b, int mode)
{
    // The shift below relies on these two flags being bits 1 and 2 of flags. Mode 1 becomes 2,
    // mode 2 becomes 4 and mode 3 becomes 6, while higher bits of mode are dropped.
    // bike_get_stop_wheelies undoes the same shift, so all of these must change together.
    const uint8_t bits = BIKE_FLAG_STOP_WHEELIES_ENGINE | BIKE_FLAG_STOP_WHEELIES_BRAKE;
    b->flags = (uint8_t)((b->flags & ~bits) | ((mode & 3) << 1));
}
void bike_set_front_antilock(Bike* b, int on) { set_flag(b, BIKE_FLAG_FRONT_ANTILOCK, on); }
void bike_set_rear_antilock(Bike* b, int on) { set_flag(b, BIKE_FLAG_REAR_ANTILOCK, on); }
void bike_set_auto_shift(Bike* b, int on) { set_flag(b, BIKE_FLAG_AUTO_SHIFT, on); }
void bike_set_auto_dab(Bike* b, int on) { set_flag(b, BIKE_FLAG_AUTO_DAB, on); }
void bike_set_arcade(Bike* b, int on) { set_flag(b, BIKE_FLAG_ARCADE, on); }

// front and rear are teeth added to the row's counts, not to an earlier adjustment, so 0 and 0
// restore the standard gearing. With 13 and 52 teeth, one more at the front lowers the ratio from
// 4 to about 3.71.
void bike_set_sprocket_adjustment(Bike* b, float front, float rear)
{
    b->final_drive = teeth((float)b->info.rear_sprocket_teeth + rear) / teeth((float)b->info.front_sprocket_teeth + front);
}

// The two damping arguments multiply the row's base values, with 1 as standard and 2 as the most.
// The other three pick a point between the row's minimum and maximum, so 0.25 in a range of 20 to
// 40 gives 25. Starting from the row each time keeps repeated calls from adding up.
void bike_set_fork_adjustment(Bike* b, float compression, float rebound, float spring, float preload, float oil)
{
    const BikeInfo& r = b->info;
    b->fork_compression_damping = r.fork_compression_damping * clampf(compression, 0, 2);
    b->fork_rebound_damping = r.fork_rebound_damping * clampf(rebound, 0, 2);
    b->fork_spring_rate = range_at(r.fork_spring_min, r.fork_spring_max, clampf(spring, 0, 1));
    b->fork_preload = range_at(r.fork_preload_min, r.fork_preload_max, clampf(preload, 0, 1));
    b->fork_oil_level = range_at(r.fork_oil_level_min, r.fork_oil_level_max, clampf(oil, 0, 1));
}

// Follows the same scheme as the fork, without an oil level.
void bike_set_shock_adjustment(Bike* b, float compression, float rebound, float spring, float preload)
{
    const BikeInfo& r = b->info;
    b->shock_compression_damping = r.shock_compression_damping * clampf(compression, 0, 2);
    b->shock_rebound_damping = r.shock_rebound_damping * clampf(rebound, 0, 2);
    b->shock_spring_rate = range_at(r.shock_spring_min, r.shock_spring_max, clampf(spring, 0, 1));
    b->shock_preload = range_at(r.shock_preload_min, r.shock_preload_max, clampf(preload, 0, 1));
}

void bike_set_rider_springs(Bike* b, float vertical, float fore_aft)
{
    b->rider_vertical_spring = clampf(vertical, 0, 1);
    b->rider_fore_aft_spring = clampf(fore_aft, 0, 1);
}

void bike_set_rider_damping(Bike* b, float vertical, float fore_aft)
{
    b->rider_vertical_damping = clampf(vertical, 0, 1);
    b->rider_fore_aft_damping = clampf(fore_aft, 0, 1);
}

// x is the share of the rider's mass carried by the rider body, and the frame takes the rest, so
// their sum stays the same. With a 5 slug rider, 0.6 puts 3 slugs on the rider body and adds 2 to
// the frame.
void bike_set_rider_mass_distribution(Bike* b, float x)
{
    // ODE aborts on a body of zero mass: the rider must keep some of his.
    assert(x > 0 && x <= 1);
    const BikeInfo& r = b->info;
    dMass m;
    // The box keeps its size, so the frame's rotational inertia grows in proportion to the mass it
    // takes over.
    dMassSetBoxTotal(&m, r.frame_mass + (1 - x) * r.rider_mass, r.frame_box[0], r.frame_box[1], r.frame_box[2]);
    dBodySetMass(b->bodies[BIKE_BODY_FRAME], &m);
    // The radius of 1 ft affects only the rider body's rotational inertia, not its mass.
    dMassSetSphereTotal(&m, x * r.rider_mass, 1.0);
    dBodySetMass(b->bodies[BIKE_BODY_RIDER], &m);
}

// ---- getters -------------------------------------------------------------------------------
float bike_get_throttle(const Bike* b) { return b->throttle; }
float bike_get_clutch(const Bike* b) { return b->clutch; }
int bike_get_gear(const Bike* b) { return b->gear; }
dBodyID bike_get_frame_body(const Bike* b) { return b->bodies[BIKE_BODY_FRAME]; }
dBodyID bike_get_rider_body(const Bike* b) { return b->bodies[BIKE_BODY_RIDER]; }
const char* bike_get_model_name(const Bike* b) { return b->info.name; }
const char* bike_get_number(const Bike* b) { return b->number; }
int bike_get_engine_type(const Bike* b) { return b->info.engine_type; }
// A bike without this texture reports a null name, so callers must check before using the text;
// the three getters below do the same.
const char* bike_get_bike_texture_name(const Bike* b) { return b->bike_texture ? texture_name(b->bike_texture) : nullptr; }
const char* bike_get_wheels_texture_name(const Bike* b) { return b->wheels_texture ? texture_name(b->wheels_texture) : nullptr; }
const char* bike_get_head_texture_name(const Bike* b) { return b->head_texture ? texture_name(b->head_texture) : nullptr; }
const char* bike_get_rider_texture_name(const Bike* b) { return b->rider_texture ? texture_name(b->rider_texture) : nullptr; }

// Measures speed along the bike's own heading, so sideways sliding does not count and rolling
// backwards gives a negative figure.
float bike_get_speed_mph(const Bike* b)
{
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    const dReal* r = dBodyGetRotation(frame);
    const dReal* v = dBodyGetLinearVel(frame);
    // Elements 2, 6 and 10 of ODE's 3x4 matrix are the frame's z axis in the world. The minus sign
    // is there because the bike faces -z.
    const dReal forward = -(r[2] * v[0] + r[6] * v[1] + r[10] * v[2]);
    // The factor is 3600 / 5280, from ft/s to mph: 44 ft/s reads as 30.
    return (float)(forward * 0.681818);
}

float bike_get_leveling(const Bike* b) { return b->settings.leveling; }
float bike_get_roll_damping(const Bike* b) { return b->settings.roll_damping; }
float bike_get_roll_limit_angle(const Bike* b) { return b->settings.roll_limit_angle; }
float bike_get_roll_limit_factor(const Bike* b) { return b->settings.roll_limit_factor; }
float bike_get_steering_damping(const Bike* b) { return b->settings.steering_damping; }
float bike_get_steering_strength(const Bike* b) { return b->settings.steering_strength; }
float bike_get_max_steering_force(const Bike* b) { return b->settings.max_steering_force; }
float bike_get_direct_steering(const Bike* b) { return b->settings.direct_steering; }
float bike_get_slow_damping_speed(const Bike* b) { return b->settings.slow_damping_speed; }
float bike_get_slow_damping_factor(const Bike* b) { return b->settings.slow_damping_factor; }
int bike_get_air_steering(const Bike* b) { return get_flag(b, BIKE_FLAG_AIR_STEERING); }
int bike_get_front_antilock(const Bike* b) { return get_flag(b, BIKE_FLAG_FRONT_ANTILOCK); }
int bike_get_rear_antilock(const Bike* b) { return get_flag(b, BIKE_FLAG_REAR_ANTILOCK); }
int bike_get_auto_shift(const Bike* b) { return get_flag(b, BIKE_FLAG_AUTO_SHIFT); }
int bike_get_auto_dab(const Bike* b) { return get_flag(b, BIKE_FLAG_AUTO_DAB); }
int bike_get_arcade(const Bike* b) { return get_flag(b, BIKE_FLAG_ARCADE); }
int bike_get_stop_wheelies(const Bike* b) { return (b->flags >> 1) & 3; }
float bike_get_limit_rpm(const Bike* b) { return b->info.limit_rpm; }
// A finished bike never counts as down, whatever its down_state.
int bike_is_down(const Bike* b) { return b->down_state != 0 && !b->progress.finished; }

// ---- race timing ---------------------------------------------------------------------------
int bike_get_gate_counter(const Bike* b) { return timing_get_gate_counter(&b->progress); }

// Clearing down_state along with the counter keeps a bike moved to another gate from still being
// reported as down.
void bike_set_gate_counter(Bike* b, int n)
{
    timing_set_gate_counter(&b->progress, n);
    b->down_state = 0;
}

int bike_get_gate_tick(const Bike* b, int e) { return timing_get_gate_tick(&b->progress, e); }
void bike_set_gate_tick(Bike* b, int e, int tick) { timing_set_gate_tick(&b->progress, e, tick); }
int bike_get_lap_and_gate(const Bike* b) { return timing_get_lap_and_gate(&b->progress); }
int bike_get_gate_in_lap(const Bike* b) { return timing_get_gate_in_lap(&b->progress); }
// Lap times need the tick of the gate drop, which belongs to the race and not to the bike's own
// progress.
float bike_get_lap_time(const Bike* b, int k) { return timing_get_lap_time(&b->progress, k, race.gate_drop_tick); }

// When there is no leader, null is passed in place of the leader's progress. turn_in_place asks
// this before steering a bike toward the line.
int bike_check_finished(Bike* b)
{
    const Bike* leader = race_leader_bike();
    return timing_check_finished(&b->progress, leader ? &leader->progress : nullptr, race.race_total_laps);
}
