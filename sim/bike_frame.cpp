// Rider frames: one rider's pose and state for one tick, packed into 39 bytes (26 in the
// old version-4 demos) and applied to a bike whose bodies the physics does not move.
// The codes are floors of the range fraction: these bytes go into demos and network
// state, so the rounding is part of the format.
#include <cmath>
#include <cstring>

#include "sim/bike.h"
#include "sim/bike_internal.h"
#include "sim/race.h"
#include "sim/rider_pose.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RPM_PER_RAD_S = 9.549297; // 60 / 2 pi
// Largest codes of 1, 2 and 3 byte fields. They are also the divisors, so both ends of a range
// have a code of their own: 0 is lo and max_code is hi.
constexpr unsigned M8 = 0xff, M16 = 0xffff, M24 = 0xffffff;
constexpr double RIDER_OFFSET_RANGE = 16.0; // ft either way of the frame

// Low byte first, whatever the machine's own byte order: 0x012345 in 3 bytes is stored as 45 23
// 01. Bits above the given bytes are dropped, so the caller's max_code must match the width.
void put(uint8_t* out, unsigned code, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = (uint8_t)(code >> (8 * i));
}

unsigned get(const uint8_t* in, int bytes)
{
    unsigned code = 0;
    // The cast comes before the shift so that the byte is widened as unsigned; the order mirrors
    // put().
    for (int i = 0; i < bytes; ++i)
        code |= (unsigned)in[i] << (8 * i);
    return code;
}

// The terrain's extent, which the frame's position fields cover: x and z over 0 .. S,
// y over H .. H + S. Without a loaded ground the range is empty and packs 0.
void extent(double* size, double* low)
{
    *size = terrain ? terrain->size : 0.0;
    *low = terrain ? terrain->min_height : 0.0;
}

void put_quaternion(uint8_t* out, const dReal* q)
{
    // Four 16-bit codes, 8 bytes. 1 is kept exactly as 65535, but 0 falls at 32767.5 and is
    // floored to 32767, which reads back as about -0.000015.
    for (int i = 0; i < 4; ++i)
        put(out + 2 * i, bike_frame_encode(q[i], -1, 1, M16), 2);
}

void get_quaternion(const uint8_t* in, dQuaternion q)
{
    for (int i = 0; i < 4; ++i)
        q[i] = bike_frame_decode(get(in + 2 * i, 2), -1, 1, M16);
}

// Bits 0-2 hold the gear, or 7 for a crashed rider; bit 3 is the foot; bits 4-7 hold the throttle,
// or the crash timer when the gear bits are 7. While crashed, gear, foot and throttle are not
// sent.
uint8_t state_byte(const Bike* b)
{
    if (b->crash_timer >= 1) {
        // Timers 1..127 map to 0..14 and 128 or more to 15: 64 gives 945 / 127 = 7, while 512
        // gives 60 and is capped.
        int n = (15 * b->crash_timer - 15) / 127;
        return (uint8_t)(7 | (n > 15 ? 15 : n) << 4);
    }
    // The cap at 6 keeps a gear from ever reading as 7, the crash mark.
    const int gear = b->gear < 0 ? 0 : (b->gear > 6 ? 6 : b->gear);
    const float t = b->throttle * 15;
    const int nibble = t >= 15 ? 15 : (t > 0 ? (int)t : 0); // NaN gives 0
    return (uint8_t)(gear | (b->foot_down > 0 ? 8 : 0) | nibble << 4);
}

// o = a b for ODE 3x4 rotation matrices.
void multiply(dMatrix3 o, const dReal* a, const dReal* b)
{
    dMultiply0_333(o, a, b);
}

void set_body(dBodyID body, const dVector3 p, const dMatrix3 r)
{
    dBodySetPosition(body, p[0], p[1], p[2]);
    dBodySetRotation(body, r);
}

// Body `child` at the rest offset (point - origin) on `parent`, turned from the parent's
// orientation by angle about axis (in the parent's coordinates).
void pose_child(dBodyID child, dBodyID parent, const float point[3], const float origin[3],
                const dReal axis[3], double angle)
{
    dVector3 p;
    bike_rel_point(parent, point, origin, p);
    dMatrix3 turn, r;
    dRFromAxisAndAngle(turn, axis[0], axis[1], axis[2], angle);
    // The turn is multiplied on the right so that its axis is read in the parent's coordinates; on
    // the left it would be a world axis.
    multiply(r, dBodyGetRotation(parent), turn);
    set_body(child, p, r);
}

double length3(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

unsigned bike_frame_encode(double v, double lo, double hi, unsigned max_code)
{
    // The negated test also catches NaN bounds. Without this return an empty range would divide by
    // zero, and a NaN would pass both clamps below and reach the cast to unsigned.
    if (!(hi > lo) || std::isnan(v))
        return 0;
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    // Example: 0.5 in -1..1 with 65535 codes is 0.75 * 65535 = 49151.25, stored as 49151.
    const double code = std::floor((v - lo) / (hi - lo) * max_code);
    return code >= max_code ? max_code : (unsigned)code;
}

// Gives the lower edge of the code's step, so apart from rounding a decoded value lies at or below
// the packed one by less than (hi - lo) / max_code.
double bike_frame_decode(unsigned n, double lo, double hi, unsigned max_code)
{
    return lo + (double)n / max_code * (hi - lo);
}

// Byte layout: 0 frame position, 9 frame quaternion, 17 steering, 18 swingarm, 19 fork, 20 rider
// offset, 26 rider quaternion, 34 and 35 wheels, 36 state, 37 engine speed. bike_apply_frame()
// reads the same offsets, so the two must change together.
void bike_pack_frame(const Bike* b, uint8_t out[RIDER_FRAME_SIZE])
{
    dBodyID frame = b->bodies[BIKE_BODY_FRAME], rider = b->bodies[BIKE_BODY_RIDER];
    double size, low;
    extent(&size, &low);
    const dReal* p = dBodyGetPosition(frame);
    put(out + 0, bike_frame_encode(p[0], 0, size, M24), 3);
    put(out + 3, bike_frame_encode(p[1], low, low + size, M24), 3);
    put(out + 6, bike_frame_encode(p[2], 0, size, M24), 3);
    put_quaternion(out + 9, dBodyGetQuaternion(frame));
    out[17] = (uint8_t)bike_frame_encode(dJointGetHingeAngle(b->joints[BIKE_JOINT_STEERING]), -PI / 4, PI / 4, M8);
    // The angle runs from -swingarm_travel to 0, so 255 means 0 and code 0 the full travel; the
    // fork below is coded the same way.
    out[18] = (uint8_t)bike_frame_encode(dJointGetHingeAngle(b->joints[BIKE_JOINT_SWINGARM]),
                                         -b->info.swingarm_travel, 0, M8);
    out[19] = (uint8_t)bike_frame_encode(dJointGetSliderPosition(b->joints[BIKE_JOINT_FORK]),
                                         -b->info.fork_travel, 0, M8);
    const dReal* q = dBodyGetPosition(rider);
    // The offset is along the world axes, in steps of 32 / 65535, about 0.0005 ft. A rider farther
    // than 16 ft from the frame on an axis is held at 16.
    for (int k = 0; k < 3; ++k)
        put(out + 20 + 2 * k, bike_frame_encode(q[k] - p[k], -RIDER_OFFSET_RANGE, RIDER_OFFSET_RANGE, M16), 2);
    put_quaternion(out + 26, dBodyGetQuaternion(rider));
    out[34] = (uint8_t)bike_frame_encode(dJointGetHingeAngle(b->joints[BIKE_JOINT_FRONT_AXLE]), -PI, PI, M8);
    out[35] = (uint8_t)bike_frame_encode(dJointGetHingeAngle(b->joints[BIKE_JOINT_REAR_AXLE]), -PI, PI, M8);
    out[36] = state_byte(b);
    // Steps of about half an rpm; a negative speed packs as 0. 8,000 rpm gives 15999.75, stored as
    // 15999, and reads back as about 7,999.6.
    put(out + 37, bike_frame_encode(b->engine_speed * RPM_PER_RAD_S, 0, 32768, M16), 2);
}

// Bodies are posed parent first, because pose_child() reads the parent's new pose: the frame, then
// steering head and swingarm, then the fork on the head, and the wheels last on fork and swingarm.
// Velocities come at the end, when the whole pose is known.
void bike_apply_frame(Bike* b, const uint8_t* in, int version, int ticks)
{
    const BikeInfo& r = b->info;
    dBodyID* body = b->bodies;
    const bool v4 = version == 4;
    // Velocities need elapsed ticks and an earlier pose; otherwise the bodies keep the ones they
    // have.
    const bool derive = ticks > 0 && race.sim_tick > 0;

    dMatrix3 before[BIKE_BODY_COUNT];
    // The old rotations must be saved before the poses below overwrite them. On tick 0 they stay
    // unset, and derive is then false, so they are not read.
    if (race.sim_tick > 0)
        for (int i = 0; i < BIKE_BODY_COUNT; ++i)
            memcpy(before[i], dBodyGetRotation(body[i]), sizeof(dMatrix3));

    // Frame.
    double size, low;
    extent(&size, &low);
    const dReal fp[3] = { bike_frame_decode(get(in + 0, 3), 0, size, M24),
                          bike_frame_decode(get(in + 3, 3), low, low + size, M24),
                          bike_frame_decode(get(in + 6, 3), 0, size, M24) };
    dQuaternion fq;
    get_quaternion(in + 9, fq);
    dBodySetPosition(body[BIKE_BODY_FRAME], fp[0], fp[1], fp[2]);
    // ODE normalises the quaternion here, which removes the length error left by the 16-bit codes.
    dBodySetQuaternion(body[BIKE_BODY_FRAME], fq);

    // Steering head about the steering axis.
    const dReal steer_axis[3] = { r.steering_head[0] - r.lower_fork[0], r.steering_head[1] - r.lower_fork[1],
                                  r.steering_head[2] - r.lower_fork[2] };
    pose_child(body[BIKE_BODY_STEERING_HEAD], body[BIKE_BODY_FRAME], r.steering_head, r.frame, steer_axis,
               bike_frame_decode(in[17], -PI / 4, PI / 4, M8));

    // Swingarm about its pivot.
    const double arm_angle = r.swingarm_travel * (in[18] / 255.0 - 1);
    {
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, 1, 0, 0, arm_angle);
        // The swingarm body's origin is not at the pivot, so its offset from the pivot is turned
        // first and the pivot added back. pose_child() then turns the body itself by the same
        // angle.
        const dReal rest[3] = { r.swingarm[0] - r.swingarm_pivot[0], r.swingarm[1] - r.swingarm_pivot[1],
                                r.swingarm[2] - r.swingarm_pivot[2] };
        dVector3 turned;
        dMultiply0_331(turned, turn, rest);
        const float point[3] = { (float)(turned[0] + r.swingarm_pivot[0]), (float)(turned[1] + r.swingarm_pivot[1]),
                                 (float)(turned[2] + r.swingarm_pivot[2]) };
        const dReal x_axis[3] = { 1, 0, 0 };
        pose_child(body[BIKE_BODY_SWINGARM], body[BIKE_BODY_FRAME], point, r.frame, x_axis, arm_angle);
    }

    // Lower fork along the steering axis.
    {
        // Zero or negative, so the fork moves against down, toward the head: with a travel of 1
        // ft, byte 204 gives 0.8 - 1 = -0.2, which is 0.2 ft up the axis.
        const double s = r.fork_travel * (in[19] / 255.0 - 1);
        double down[3] = { -steer_axis[0], -steer_axis[1], -steer_axis[2] };
        const double l = length3(down);
        const float point[3] = { (float)(r.lower_fork[0] + s * down[0] / l), (float)(r.lower_fork[1] + s * down[1] / l),
                                 (float)(r.lower_fork[2] + s * down[2] / l) };
        dVector3 p;
        bike_rel_point(body[BIKE_BODY_STEERING_HEAD], point, r.steering_head, p);
        // The fork slides in the head but does not turn against it, so it takes the head's
        // rotation as it is.
        set_body(body[BIKE_BODY_LOWER_FORK], p, dBodyGetRotation(body[BIKE_BODY_STEERING_HEAD]));
    }

    // Rider.
    if (v4) {
        // Version 4 has one byte for the rider, his place along the slide: 0 is the lower end and
        // 255 the upper. His orientation is the frame's.
        const double along = r.rider_slide_lower + (r.rider_slide_upper - r.rider_slide_lower) * (in[20] / 255.0);
        const double dir[3] = { r.rider_slide_direction[0], r.rider_slide_direction[1], r.rider_slide_direction[2] };
        const double l = length3(dir);
        const float point[3] = { (float)(along * dir[0] / l + r.rider[0]), (float)(along * dir[1] / l + r.rider[1]),
                                 (float)(along * dir[2] / l + r.rider[2]) };
        dVector3 p;
        bike_rel_point(body[BIKE_BODY_FRAME], point, r.frame, p);
        set_body(body[BIKE_BODY_RIDER], p, dBodyGetRotation(body[BIKE_BODY_FRAME]));
    } else {
        dReal p[3];
        // Added to the decoded frame position, so the rider shifts with the frame's rounding and
        // keeps his distance from it.
        for (int k = 0; k < 3; ++k)
            p[k] = fp[k] + bike_frame_decode(get(in + 20 + 2 * k, 2), -RIDER_OFFSET_RANGE, RIDER_OFFSET_RANGE, M16);
        dQuaternion rq;
        get_quaternion(in + 26, rq);
        dBodySetPosition(body[BIKE_BODY_RIDER], p[0], p[1], p[2]);
        dBodySetQuaternion(body[BIKE_BODY_RIDER], rq);
    }

    // Wheels about their axles.
    const int wheels_at = v4 ? 21 : 34;
    const dReal minus_x[3] = { -1, 0, 0 };
    pose_child(body[BIKE_BODY_FRONT_WHEEL], body[BIKE_BODY_LOWER_FORK], r.front_axle, r.lower_fork, minus_x,
               in[wheels_at] / 255.0 * 2 * PI - PI);
    pose_child(body[BIKE_BODY_REAR_WHEEL], body[BIKE_BODY_SWINGARM], r.rear_axle, r.swingarm, minus_x,
               in[wheels_at + 1] / 255.0 * 2 * PI - PI);

    // State.
    const uint8_t state = in[wheels_at + 2];
    const int gear_value = state & 7, nibble = state >> 4;
    if (gear_value == 7) {
        // The feet are seeded only on the frame that starts the crash. They take the new pose, but
        // the rider's velocity is still the one set before this frame, as the new one is derived
        // further down.
        if (b->crash_timer == 0) {
            rider_pose_feet(b, b->left_foot_position, nullptr, b->right_foot_position, nullptr);
            dVector3 v;
            const float* lf = b->left_foot_position;
            const float* rf = b->right_foot_position;
            dBodyGetPointVel(body[BIKE_BODY_RIDER], lf[0], lf[1], lf[2], v);
            for (int k = 0; k < 3; ++k)
                b->left_foot_velocity[k] = (float)v[k];
            dBodyGetPointVel(body[BIKE_BODY_RIDER], rf[0], rf[1], rf[2], v);
            for (int k = 0; k < 3; ++k)
                b->right_foot_velocity[k] = (float)v[k];
        }
        b->throttle = 0;
        // The + 1 keeps the timer above 0, so a nibble of 0 still means crashed. 7 gives 59 + 1 =
        // 60, and 15 gives 128, which stands for any longer timer too.
        b->crash_timer = nibble * 127 / 15 + 1;
    } else {
        b->crash_timer = 0;
        b->gear = bike_gear_clamp(b, gear_value < 5 ? gear_value : 5);
        b->throttle = nibble / 15.0f;
    }
    bike_crash_limbs_step(b);
    if (b->crash_timer > 0 || (state & 8)) {
        const float f = b->foot_down + (float)(8 * sim_step);
        b->foot_down = f < 1 ? f : 1;
    }
    b->engine_speed = (float)(get(in + wheels_at + 3, 2) / 65535.0 * 32768 * (2 * PI / 60));

    // Velocities from the change since the previous frame.
    const double dt = ticks * sim_step;
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        const dReal* p = dBodyGetPosition(body[i]);
        if (derive) {
            const float* q = b->previous_positions[i];
            dBodySetLinearVel(body[i], (p[0] - q[0]) / dt, (p[1] - q[1]) / dt, (p[2] - q[2]) / dt);
            dReal w[3];
            bike_rotation_vector(before[i], dBodyGetRotation(body[i]), w);
            dBodySetAngularVel(body[i], w[0] / dt, w[1] / dt, w[2] / dt);
        }
        // Stored after the difference is taken, and also when no velocity is derived, so that the
        // next frame has a position to start from.
        for (int k = 0; k < 3; ++k)
            b->previous_positions[i][k] = (float)p[k];
    }
}

// Gives the world-space axis times the angle (rad) that turns r1 into r2. The angle stays within
// half a turn, so a larger turn comes out as the shorter way round.
void bike_rotation_vector(const dReal* r1, const dReal* r2, dReal out[3])
{
    out[0] = out[1] = out[2] = 0;
    // Column k of a rotation is the image of axis k. Each column turns about the rotation
    // axis, so its change is perpendicular to it and two changes cross along it.
    double old_col[3][3], new_col[3][3], d[3][3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) {
            // ODE stores a 3x3 matrix as rows of four, hence 4 * i + k for row i, column k.
            old_col[k][i] = r1[4 * i + k];
            new_col[k][i] = r2[4 * i + k];
            d[k][i] = new_col[k][i] - old_col[k][i];
        }
    double axis[3] = { 0, 0, 0 }, best = 0;
    for (int k = 0; k < 3; ++k) {
        const double* a = d[k];
        const double* b = d[(k + 1) % 3];
        const double c[3] = { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
        const double n = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        // The longest product is the best conditioned. For 90 degrees about z, column z does not
        // change and its products are 0, while the changes of x and y, (-1, 1, 0) and (-1, -1, 0),
        // cross to (0, 0, 2).
        if (n > best) {
            best = n;
            memcpy(axis, c, sizeof axis);
        }
    }
    if (!(best > 0))
        return; // no rotation (or none that can be told apart from it)
    const double l = std::sqrt(best);
    for (double& a : axis)
        a /= l;
    // The angle from the column farthest from the axis: a column nearly along the axis
    // barely moves and would give a poor angle.
    int k = 0;
    double far = -1;
    for (int i = 0; i < 3; ++i) {
        const double along = old_col[i][0] * axis[0] + old_col[i][1] * axis[1] + old_col[i][2] * axis[2];
        const double perp = 1 - along * along;
        if (perp > far) {
            far = perp;
            k = i;
        }
    }
    double u[3], v[3];
    const double ua = old_col[k][0] * axis[0] + old_col[k][1] * axis[1] + old_col[k][2] * axis[2];
    const double va = new_col[k][0] * axis[0] + new_col[k][1] * axis[1] + new_col[k][2] * axis[2];
    for (int i = 0; i < 3; ++i) {
        // Without their parts along the axis, u and v lie in the plane of the turn, and the angle
        // between them is the full angle.
        u[i] = old_col[k][i] - ua * axis[i];
        v[i] = new_col[k][i] - va * axis[i];
    }
    const double lu = length3(u), lv = length3(v);
    if (!(lu > 0) || !(lv > 0))
        return;
    double c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv);
    // Rounding can carry the cosine slightly past 1, where acos would return NaN.
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    double angle = std::acos(c);
    const double cross[3] = { u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0] };
    // acos gives no direction, so the sign comes from whether u to v turns with the axis. In the
    // 90 degree example u = (1, 0, 0) and v = (0, 1, 0) cross along +z, and the result is (0, 0,
    // 1.571).
    if (cross[0] * axis[0] + cross[1] * axis[1] + cross[2] * axis[2] < 0)
        angle = -angle;
    for (int i = 0; i < 3; ++i)
        out[i] = axis[i] * angle;
}
