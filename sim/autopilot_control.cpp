#include "sim/autopilot_control.h"

#include <algorithm>
#include <cmath>

#include "sim/bike.h"
#include "sim/bike_dynamics.h"
#include "sim/contact_wheel.h"
#include "sim/race.h"
#include "sim/sim_body.h"
#include "sim/sim_vec.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float GRAVITY = 32.0f;          // ft/s^2
constexpr int ADVANCE_TIMEOUT_TICKS = 384; // 3 s without a cursor advance: the line is lost
constexpr int LEAN_LIMIT_TICKS = 16;       // 0.125 s of slow throttle after a grip cut
constexpr float THROTTLE_SLEW = 1.0f / 32.0f;

// Unlike std::clamp this takes bounds in either order without undefined behaviour; lo wins.
float clampf(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

struct Line {
    const LineSample* s;
    int n;
    const LineSample& at(int k) const { return s[std::clamp(k, 0, n - 1)]; }
    Vec3 point(int k) const
    {
        const LineSample& p = at(k);
        return {p.x, p.y, p.z};
    }
    // The point at a fractional progress, between the samples on either side.
    Vec3 point_at(float progress) const
    {
        const int k = static_cast<int>(progress);
        return point(k) + (point(k + 1) - point(k)) * (progress - static_cast<float>(k));
    }
};

Vec3 horizontal(Vec3 v) { return {v.x, 0.0f, v.z}; }

bool crashed(const Bike* b) { return b->crash_timer > 0; }

// The extent of a box's corners along an axis in the x/z plane.
void project(const Vec3 box[4], float ax, float az, float* lo, float* hi)
{
    *lo = *hi = box[0].x * ax + box[0].z * az;
    for (int k = 1; k < 4; ++k) {
        const float v = box[k].x * ax + box[k].z * az;
        *lo = std::min(*lo, v);
        *hi = std::max(*hi, v);
    }
}

// Whether an edge direction of box separates the two boxes (a gap of 0 does not).
bool separated_along_edges(const Vec3 box[4], const Vec3 a[4], const Vec3 b[4])
{
    for (int k = 0; k < 2; ++k) {
        const float ax = -(box[k + 1].z - box[k].z), az = box[k + 1].x - box[k].x;
        float alo, ahi, blo, bhi;
        project(a, ax, az, &alo, &ahi);
        project(b, ax, az, &blo, &bhi);
        if (ahi < blo || bhi < alo)
            return true;
    }
    return false;
}

// The box a bike claims: 2 ft either side, from 4 ft behind to 4 ft plus a second of travel
// ahead.
void bike_box(Vec3 out[4], Vec3 position, const AutopilotAxes& axes, float speed)
{
    autopilot_box_corners(out, {position.x, 0.0f, position.z}, axes, -2.0f, -(4.0f + speed), 2.0f, 4.0f);
}

// The vertical force of a tyre's contact of the last step, lbf.
float contact_load(const WheelContact& c) { return c.depth > 0.0f ? float(c.feedback.f1[1]) : 0.0f; }

} // namespace

AutopilotAxes autopilot_velocity_axes(Vec3 velocity)
{
    const float speed = vec3_length(velocity);
    const Vec3 back = speed > 0.0f ? velocity * (-1.0f / speed) : Vec3{0.0f, 0.0f, 1.0f};
    return {{back.z, 0.0f, -back.x}, {0.0f, 1.0f, 0.0f}, back};
}

float autopilot_turn_radius(float radius, const AutopilotAxes& axes, Vec3 position, Vec3 target)
{
    const Vec3 d = target - position;
    const double x = vec3_dot(d, axes.lateral), y = -vec3_dot(d, axes.back);
    if (y <= 0.0)
        return x >= 0.0 ? 10.0f : -10.0f;
    // The nearest point of the present turn's circle (centre (radius, 0)); double precision,
    // as an upright bike's circle is huge.
    const double r = radius, cx = x - r, dist = std::sqrt(cx * cx + y * y);
    double gx = 0.0, gy = 0.0; // a target at the centre: take the bike's own point
    if (dist > 0.0) {
        gx = r + cx * std::fabs(r) / dist;
        gy = y * std::fabs(r) / dist;
    }
    double xp = x + 2.0 * (x - gx);
    const double yp = y + 2.0 * (y - gy);
    if (std::fabs(xp) < 1e-6)
        xp = xp < 0.0 ? -1e-6 : 1e-6;
    return static_cast<float>((xp * xp + yp * yp) / (2.0 * xp));
}

void autopilot_box_corners(Vec3 out[4], Vec3 base, const AutopilotAxes& axes, float lateral_min,
                           float longitudinal_min, float lateral_max, float longitudinal_max)
{
    const float lat[4] = {lateral_min, lateral_min, lateral_max, lateral_max};
    const float lon[4] = {longitudinal_min, longitudinal_max, longitudinal_max, longitudinal_min};
    for (int k = 0; k < 4; ++k)
        out[k] = base + axes.lateral * lat[k] + axes.back * lon[k];
}

bool autopilot_boxes_touch(const Vec3 a[4], const Vec3 b[4])
{
    // Two rectangles overlap unless an edge direction of one separates them. (Crossing edges
    // alone would miss a bike straight ahead on the same heading: its sides run along ours.)
    return !separated_along_edges(a, a, b) && !separated_along_edges(b, a, b);
}

float autopilot_traffic_speed(Bike* bike, float radius, const AutopilotAxes& axes, float speed,
                              float target_speed, const Bike* other)
{
    const float since_drop = std::min(float((race.sim_tick - race.gate_drop_tick) * sim_step), 100.0f);
    const float w = clampf((since_drop - 3.0f) / 2.0f, 0.0f, 1.0f) * clampf((120.0f - since_drop) / 100.0f, 0.0f, 1.0f);
    const Vec3 position = sim_vec_position(bike->bodies[BIKE_BODY_FRAME]);
    const Vec3 other_position = sim_vec_position(other->bodies[BIKE_BODY_FRAME]);
    const Vec3 other_velocity = sim_vec_velocity(other->bodies[BIKE_BODY_FRAME]);
    // The other's motion across the line from the centre of the robot's turn: how fast it
    // moves along the robot's way.
    const Vec3 d = other_position - (position + axes.lateral * radius);
    const float dd = vec3_dot(d, d);
    const Vec3 across = dd > 0.0f ? other_velocity - d * (vec3_dot(other_velocity, d) / dd) : other_velocity;
    const float other_speed = vec3_dot(across, axes.back) < 0.0f ? vec3_length(across) : 0.0f;
    const float r = vec3_length(position - other_position);
    const float room = 8.0f * w + 12.0f;
    if (r < room)
        return std::min((1.0f - 0.25f * w) * other_speed, target_speed);
    if (other_speed < target_speed) {
        const float y = (speed - other_speed) / 5.0f; // time to slow to its speed at 5 ft/s^2
        const float e = (speed * y - 2.5f * y * y) - (other_speed * y + r);
        if (e > -room) {
            target_speed += (other_speed - target_speed) * clampf((e + room) / 3.0f, 0.0f, 1.0f);
            for (int& id : bike->followed_line_ring)
                id = 0;
        }
    }
    return target_speed;
}

void autopilot_speed_control(Bike* bike, float speed, float target_speed)
{
    if (bike->rear_contact.depth <= 0.0f) {
        // In the air: the throttle and rear brake pitch the bike.
        const dBodyID frame = bike->bodies[BIKE_BODY_FRAME];
        const float pitch_rate = sim_vec_from_world(frame, sim_vec_angular_velocity(frame)).x;
        const float rise = sim_vec_position(bike->bodies[BIKE_BODY_FRONT_WHEEL]).y -
                           sim_vec_position(bike->bodies[BIKE_BODY_REAR_WHEEL]).y;
        bike->front_brake = bike->rear_brake = 0.0f;
        if ((rise >= 0.0f || pitch_rate >= 0.0f) && pitch_rate >= -PI / 4.0f) {
            bike->throttle = 0.0f;
            if (rise > 1.0f && pitch_rate >= -PI / 8.0f) {
                bike->rear_brake = 1.0f; // bring the nose down
                bike->clutch = 0.0f;
            } else {
                bike->clutch = 0.125f;
            }
        } else {
            bike->throttle = crashed(bike) ? 0.0f : 1.0f;
            bike->clutch = 0.125f;
        }
        return;
    }
    bike->front_brake = bike->rear_brake = 0.0f;
    if (speed < target_speed - 1.0f) {
        bike->throttle = 1.0f;
    } else if (speed < target_speed) {
        bike->throttle = target_speed - speed;
    } else {
        bike->throttle = 0.0f;
        bike->front_brake = bike->rear_brake = clampf(speed - target_speed, 0.0f, 1.0f);
    }
    if (crashed(bike))
        bike->throttle = 0.0f;
    if (bike->gear > 0) {
        bike->clutch = 1.0f;
    } else {
        const float rpm = bike->engine_speed * 9.549296f;
        bike->clutch = clampf((rpm - (bike->info.downshift_rpm - 1000.0f)) / 1000.0f, 0.0f, 1.0f);
    }
}

void autopilot_control(Bike* bike, float progress, AutopilotTargets* targets)
{
    BikeRobotState& robot = bike->robot;
    if (race.sim_tick - robot.last_advance_tick > ADVANCE_TIMEOUT_TICKS) {
        robot.recovery_count = 3;
        return;
    }
    if (bike->followed_line.count <= 0)
        return; // the robot step stands such a bike
    bike->sit = 0.0f;
    const Line line{static_cast<const LineSample*>(bike->followed_line.data), bike->followed_line.count};
    const dBodyID frame = bike->bodies[BIKE_BODY_FRAME];
    const Vec3 position = sim_vec_position(frame);
    const Vec3 velocity = sim_vec_velocity(frame);
    const AutopilotAxes axes = autopilot_velocity_axes(velocity);
    const int i = static_cast<int>(progress);
    const float frac = progress - static_cast<float>(i);

    const float speed_i = std::fabs(line.at(i).speed);
    float target = speed_i + (std::fabs(line.at(i + 1).speed) - speed_i) * frac;
    const float u = vec3_length(velocity);

    // The next take-off: two airborne samples in a row within 5 s of recording.
    int jump = -1;
    for (int j = i; j <= i + 19 && jump < 0; ++j)
        if (line.at(j).speed < 0.0f && line.at(j + 1).speed < 0.0f)
            jump = j;
    // A stopped bike takes the time of a crawl to reach the line, never a division by 0.
    const float time_to_jump = jump < 0 ? 1e6f
                                        : float(jump - i) * 0.25f +
                                              vec3_length(line.point(i) - position) / std::max(u, 0.01f);

    const Vec3 spin = sim_vec_from_world(frame, sim_vec_angular_velocity(frame));
    const float roll = sim_body_roll_angle(frame);
    const float load = (contact_load(bike->front_contact) + contact_load(bike->rear_contact)) /
                       (GRAVITY * bike->total_mass);
    const float load_factor = std::max(load - 1.0f, 1.0f);
    float rate_limit = PI / load_factor;
    // An upright bike turns on a huge circle, not an infinite one.
    float tan_roll = std::tan(roll);
    if (std::fabs(tan_roll) < 1e-6f)
        tan_roll = roll < 0.0f ? -1e-6f : 1e-6f;
    const float lean_radius = -u * u / (GRAVITY * load_factor * tan_roll);

    // Traffic: the nearest bike ahead whose box touches the robot's.
    Vec3 box[4];
    bike_box(box, position, axes, u);
    const Bike* nearest = nullptr;
    float nearest_distance = 0.0f;
    for (Bike* other : race.riders) {
        if (!other || other == bike)
            continue;
        const Vec3 other_position = sim_vec_position(other->bodies[BIKE_BODY_FRAME]);
        const Vec3 other_velocity = sim_vec_velocity(other->bodies[BIKE_BODY_FRAME]);
        const AutopilotAxes other_axes = autopilot_velocity_axes(other_velocity);
        Vec3 other_box[4];
        bike_box(other_box, other_position, other_axes, vec3_length(other_velocity));
        if (!autopilot_boxes_touch(box, other_box))
            continue;
        const Vec3 offset = other_position - position;
        if (vec3_dot(offset, axes.back + other_axes.back) >= 0.0f)
            continue; // not ahead
        const float distance = vec3_length(horizontal(offset));
        if (!nearest || distance < nearest_distance) {
            nearest = other;
            nearest_distance = distance;
        }
    }
    if (nearest)
        target = autopilot_traffic_speed(bike, lean_radius, axes, u, target, nearest);

    // Where to steer: further ahead on a straight, toward the take-off before a jump.
    float gain = 4.0f;
    Vec3 aim;
    if (bike->progress.gate_counter < 1) {
        aim = line.point_at(progress + 4.0f);
    } else {
        int straight = 0;
        for (int k = i + 1; k <= i + 6; ++k) {
            const Vec3 offset = line.point(k) - position;
            if (std::fabs(vec3_dot(offset, axes.lateral)) > -vec3_dot(offset, axes.back) * 0.125f)
                break;
            ++straight;
        }
        const float fs = clampf((20.0f - float(straight)) / 17.0f, 0.0f, 1.0f);
        gain = 4.0f * fs;
        rate_limit *= fs;
        if (time_to_jump >= 2.0f) {
            aim = line.point_at(progress + (straight > 4 && std::fabs(roll) < PI / 8.0f ? 3.0f : 2.0f));
        } else {
            const float beta = clampf((2.0f - time_to_jump) * 2.0f, 0.0f, 1.0f);
            const Vec3 ahead = line.point(i + 3);
            aim = ahead + ((position + line.point(jump + 3) - line.point(jump)) - ahead) * beta;
        }
    }

    const float turn = autopilot_turn_radius(lean_radius, axes, position, aim);
    float lean = std::atan2(-u * u / turn, GRAVITY * load_factor);
    const float wanted_lean = lean;

    // Grip: within the friction angle of the ground's own bank, along the coming samples and
    // where the front wheel will be in a quarter second.
    if (terrain) {
        const dBodyID front = bike->bodies[BIKE_BODY_FRONT_WHEEL];
        for (int m = 4; m >= -1; --m) {
            const Vec3 p = m >= 0 ? line.point(i + m)
                                  : sim_vec_position(front) + sim_vec_velocity(front) * 0.25f;
            float n[3];
            terrain_normal_at(terrain, p.x, p.z, n);
            const Vec3 local = sim_vec_from_world(frame, vec3_load(n));
            const float bank = std::atan2(local.x, local.y);
            const int tile = contact_wheel_tile(terrain, p.x, p.z);
            const float mu = terrain->tiles[tile].friction[0].coefficient;
            const float grip = std::min(std::atan(mu), 1.1780972f);
            lean = clampf(lean, (roll - bank) - grip, (roll - bank) + grip);
        }
    }
    if (lean != wanted_lean) {
        target = std::min(target, std::sqrt(std::tan(std::fabs(lean)) * load_factor * std::fabs(turn) * GRAVITY));
        robot.lean_limit_tick = race.sim_tick;
    }

    const float front_slide = vec3_length(vec3_load(bike->front_contact.point_velocity));
    float front_weight = clampf(1.0f - front_slide / 16.0f, 0.0f, 1.0f);
    if (u < 7.5f) {
        lean = 0.0f; // only keep the bike upright
        front_weight = 1.0f;
    } else if (u < 10.0f) {
        const float f = (u - 7.5f) * 0.4f;
        lean *= f;
        front_weight = 1.0f - (1.0f - front_weight) * f;
    }
    if (time_to_jump < 3.0f) {
        // No braking into a take-off, and a bike nearly upright on it.
        const float b3 = clampf((3.0f - time_to_jump) / 2.0f, 0.0f, 1.0f);
        front_weight += (1.0f - front_weight) * b3;
        target += (std::max(u, speed_i + 2.0f) - target) * b3;
        const float most = PI / 2.0f - 1.3744469f * b3;
        lean = clampf(lean, -most, most);
        const float c3 = clampf((3.0f - time_to_jump) / 3.0f, 0.0f, 1.0f);
        rate_limit += (PI / 8.0f - rate_limit) * c3;
    }

    float rate = (lean - roll) * gain;
    if ((roll >= 0.0f && rate < 0.0f) || (roll < 0.0f && rate >= 0.0f))
        rate_limit *= 2.0f; // righting the bike may go faster
    rate = clampf(rate, -rate_limit, rate_limit);

    // The bike leans by steering the front wheel out from under it; the servo keeps the
    // wheel in the direction of travel otherwise.
    const float roll_rate = spin.z;
    const float d = clampf(rate - roll_rate, -0.125f, 0.125f);
    const float servo = bike_steering_servo(bike, bike_heading_error(bike));
    if (bike->front_contact.depth > 0.0f) {
        const float q = 4.0f * (roll_rate - rate + d);
        const float k = clampf(1.0f - front_slide / 4.0f, 0.0f, 1.0f);
        bike->steer = clampf(servo + (q - servo) * k, -1.0f, 1.0f);
    } else {
        bike->steer = clampf(servo, -1.0f, 1.0f);
    }

    if (targets)
        *targets = {target, turn, wanted_lean, lean};
    autopilot_speed_control(bike, u, target);

    float throttle = front_weight * bike->throttle;
    if (race.sim_tick - robot.lean_limit_tick < LEAN_LIMIT_TICKS)
        throttle = clampf(throttle, 0.0f, robot.throttle_memory + THROTTLE_SLEW);
    else
        throttle = clampf(throttle, robot.throttle_memory - THROTTLE_SLEW, 1.0f);
    robot.throttle_memory = throttle;
    bike->throttle = crashed(bike) ? 0.0f : clampf(throttle, 0.0f, 1.0f);
}
