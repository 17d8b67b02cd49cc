/*
 * Stands in for a rider's legs at low speed by changing the sit and brake inputs and then pushing
 * and turning the frame. bike_low_speed_inputs comes first in a step and stores a sit value that
 * grows as the bike slows. bike_low_speed_support reads that value later in the same step and does
 * nothing when it is zero, unless the bike has crashed. It raises the foot, lets turn_in_place try
 * to take over, and otherwise has roll_support push the frame upright. Speeds are in ft/s and are
 * compared as squares.
 */
#include "sim/bike_low_speed.h"

#include <algorithm>
#include <cmath>

#include "sim/bike.h"
#include "sim/bike_dynamics.h"
#include "sim/contact_terrain.h"
#include "sim/lines_nearest.h"
#include "sim/race.h"
#include "sim/sim_body.h"
#include "sim/sim_push.h"
#include "sim/sim_vec.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"

namespace {

constexpr float PI = 3.14159265358979f;

int on_ground(const WheelContact& w) { return w.depth > 0.0f; }

float speed2_of(const Bike* b)
{
    const Vec3 v = sim_vec_velocity(b->bodies[BIKE_BODY_FRAME]);
    return vec3_dot(v, v);
}

// A motor for this step only that turns the frame about the vertical.
void yaw_motor(const Bike* b, float speed, float fmax)
{
    dJointID m = dJointCreateAMotor(ode_world, contact_group);
    dJointAttach(m, b->bodies[BIKE_BODY_FRAME], nullptr);
    dJointSetAMotorNumAxes(m, 1);
    // The axis is fixed in the world, so a leaning frame still turns about the true vertical. A
    // positive speed swings the nose to the left, since the bike faces -z.
    dJointSetAMotorAxis(m, 0, 0, 0.0, 1.0, 0.0);
    dJointSetAMotorParam(m, dParamVel, speed);
    dJointSetAMotorParam(m, dParamFMax, fmax);
}

void rise_foot(Bike* b)
{
    // A full rise takes about an eighth of a second, whatever the step length.
    b->foot_down = std::min(b->foot_down + 8.0f * float(sim_step), 1.0f);
}

// Turning in place toward the line: 1 when it took over this step (the roll support is
// then skipped), 0 to go on with the roll support.
int turn_in_place(Bike* b, float s2, float phi)
{
    const float lean = std::fabs(phi);
    // Applies below 5 ft/s, at leans between 22.5 and 63 degrees, once a gate has been counted.
    if (!(s2 < 25.0f && lean > PI / 8.0f && lean < 1.0995574f && timing_gate_count > 0 &&
          b->progress.gate_counter > 0 && !b->progress.finished &&
          (b->flags & BIKE_FLAG_AUTO_DAB) && b->back_up <= 0.125f))
        return 0;
    if (bike_check_finished(b))
        return 0;
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    float target[3];
    lines_nearest_point(b, 0, target);
    const Vec3 d = vec3_load(target) - sim_vec_position(frame);
    const Vec3 z = sim_vec_axis(frame, 2);
    float hx = z.x, hz = z.z;
    const float h2 = hx * hx + hz * hz;
    // The flattened z axis serves as the heading. At 1/32 of its length or less the bike points
    // almost straight up or down, and dividing by h would give a meaningless direction.
    if (h2 <= 1.0f / 1024.0f)
        return 0;
    const float h = std::sqrt(h2);
    hx /= h;
    hz /= h;
    // As the bike faces -z, a negative dot puts the target ahead. A positive cross puts it on the
    // right, which needs a negative yaw speed.
    const float dot = hx * d.x + hz * d.z;
    const float cross = hz * d.x - hx * d.z;
    const float speed = cross >= 0.0f ? -PI / 2.0f : PI / 2.0f;
    const float m = b->total_mass;
    if (dot < 0.0f && std::fabs(cross) < -0.25f * dot) { // ahead, within about 14 degrees
        // The torque fades as the bike lines up: a target 10 ft ahead and 1 ft aside gets 0.4 of
        // the full torque. Returning 0 keeps the roll support active.
        yaw_motor(b, speed, 320.0f * m * std::fabs(4.0f * cross / dot));
        return 0;
    }
    yaw_motor(b, speed, 320.0f * m);
    // Each wheel on the ground is relieved of its share of the weight, so the bike pivots.
    if (on_ground(b->front_contact))
        dBodyAddForce(b->bodies[BIKE_BODY_FRONT_WHEEL], 0.0, 32.0 * m, 0.0);
    if (on_ground(b->rear_contact))
        dBodyAddForce(b->bodies[BIKE_BODY_REAR_WHEEL], 0.0, 32.0 * m, 0.0);
    return 1;
}

void roll_support(Bike* b, float s2, float phi)
{
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    const float lean = std::fabs(phi);
    float r = phi >= 0.0f ? -PI / 8.0f : PI / 8.0f; // the wanted roll rate, back to upright
    if (lean < PI / 16.0f)
        r = lean * r * 16.0f / PI;
    const float w = sim_vec_from_world(frame, sim_vec_angular_velocity(frame)).z;
    // Pushes only while the frame returns more slowly than wanted; a faster return is not braked.
    // The sign is opposite to r because a force along -x above the centre turns the frame
    // positively about z.
    float q = (r > 0.0f && r > w) ? -400.0f : ((r < 0.0f && r < w) ? 400.0f : 0.0f);
    if (lean < PI / 32.0f)
        q = lean * q * 32.0f / PI;
    const float allowed = 1.25f * bike_allowed_lean(b, s2, 32);
    const float sigma = r >= 0.0f ? -1.0f : 1.0f;
    // k is 0 up to half steer and 1 at full steer, while e goes from 0 at the allowed lean to 1 a
    // quarter radian beyond it. Either one at 1 gives the whole push, and both at 0.5 give 0.75 of
    // it.
    const float k = std::clamp(2.0f * (sigma * b->steer - 0.5f), 0.0f, 1.0f); // steering into the lean
    const float e = std::clamp((lean - allowed) / 0.25f, 0.0f, 1.0f);
    const float value = q * (e + (1.0f - e) * k);
    if (value == 0.0f)
        return;
    if (sim_vec_axis(frame, 1).y < 0.707f) { // leaning more than 45 degrees: lift only
        dBodyAddForceAtRelPos(frame, 0.0, std::fabs(value), 0.0, 0.0, 4.0, 0.0);
    } else {
        dBodyAddForceAtRelPos(frame, 0.0, std::fabs(value) / 8.0f, 0.0, 0.0, 4.0, 0.0);
        dBodyAddRelForceAtRelPos(frame, value, 0.0, 0.0, 0.0, 4.0, 0.0);
    }
}

} // namespace

void bike_low_speed_inputs(Bike* b)
{
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    const float s2 = speed2_of(b);
    const int crashed = b->crash_timer > 0;
    if (b->back_up > 0.0f && s2 < crawl_speed * crawl_speed) {
        b->sit = crashed ? 0.0f : 1.0f;
        // A walking rhythm from 0 to 4 ft/s backwards, about 127 ticks a period.
        const float w = 2.0f * (1.0f + std::sin(0.0494739f * float(race.sim_tick % 128)));
        float target[3];
        // The frame's +z axis points backwards, so a positive w walks the bike back.
        vec3_store(target, sim_vec_axis(frame, 2) * w);
        sim_push_toward_velocity(frame, 2000.0f, target);
        yaw_motor(b, -b->steer * (PI / 4.0f), 2000.0f);
        return;
    }
    if (!(b->flags & BIKE_FLAG_AUTO_DAB))
        return;
    const float max2 = b->settings.max_dab_speed * b->settings.max_dab_speed;
    const int idle = b->throttle == 0.0f || b->clutch == 0.0f;
    if (s2 > max2 ||
        !(idle || s2 < 25.0f || std::fabs(sim_body_roll_angle(frame)) > PI / 16.0f))
        return;
    // The slower the bike, the more the rider sits down.
    const float sit = std::max(1.0f - std::sqrt(s2) / b->settings.max_dab_speed, b->sit);
    b->sit = crashed ? 0.0f : std::clamp(sit, 0.0f, 1.0f);
    if (s2 < 25.0f && idle && on_ground(b->front_contact) && on_ground(b->rear_contact)) {
        b->front_brake = 1.0f;
        b->rear_brake = 1.0f;
        const float still[3] = { 0.0f, 0.0f, 0.0f };
        sim_push_toward_velocity(frame, 1000.0f, still);
    }
}

void bike_low_speed_support(Bike* b)
{
    if (b->crash_timer > 0) {
        rise_foot(b);
        return;
    }
    if (b->sit == 0.0f)
        return;
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    if (!on_ground(b->front_contact)) {
        // Only with the ground within the rider's height (and a foot) of the rider.
        const Vec3 c = sim_vec_position(b->bodies[BIKE_BODY_RIDER]);
        float centre[3], point[3], normal[3], depth;
        vec3_store(centre, c);
        if (!terrain || !contact_sphere_terrain_deepest(terrain, centre, b->info.rider[1] + 1.0f,
                                                        point, normal, &depth))
            return;
    }
    const float s2 = speed2_of(b);
    const float max2 = b->settings.max_dab_speed * b->settings.max_dab_speed;
    if (s2 > max2)
        return;
    const float phi = sim_body_roll_angle(frame);
    // Above slow_speed the foot helps only with both wheels on the ground and a lean of at least
    // 33.75 degrees.
    if (s2 > slow_speed * slow_speed &&
        !(on_ground(b->front_contact) && on_ground(b->rear_contact) && std::fabs(phi) >= 0.5890486f))
        return;
    rise_foot(b);
    // Arcade bikes show the foot but get no forces from it.
    if (b->flags & BIKE_FLAG_ARCADE)
        return;
    if (turn_in_place(b, s2, phi))
        return;
    roll_support(b, s2, phi);
}
