#include "frontend/rider_pose.h"

#include <ode/ode.h>

#include <cmath>

#include "sim/bike.h"
#include "sim/rider_pose.h"
#include "sim/sim_vec.h"

namespace {

// Shorter vectors than this have no direction worth trusting in single precision.
constexpr float TINY_LENGTH = 1e-6f;

bool usable(float len)
{
    return std::isfinite(len) && len > TINY_LENGTH;
}

// The unit vector along v, or fallback (itself a unit vector) where v has no direction:
// a zero vector never becomes NaN on its way to the skinning.
Vec3 unit_or(Vec3 v, Vec3 fallback)
{
    const float len = vec3_length(v);
    return usable(len) ? v * (1.0f / len) : fallback;
}

Vec3 load(const float p[3])
{
    return { p[0], p[1], p[2] };
}

Vec3 frame_point(const RiderBodyFrame& f, float x, float y, float z)
{
    return f.position + f.axis[0] * x + f.axis[1] * y + f.axis[2] * z;
}

Vec3 frame_vector(const RiderBodyFrame& f, float x, float y, float z)
{
    return f.axis[0] * x + f.axis[1] * y + f.axis[2] * z;
}

Vec3 ik(Vec3 root, float a, Vec3 target, float b, Vec3 pole)
{
    float joint[3];
    const float r[3] = { root.x, root.y, root.z }, t[3] = { target.x, target.y, target.z };
    const float p[3] = { pole.x, pole.y, pole.z };
    rider_pose_two_bone_ik(joint, r, a, t, b, p);
    return load(joint);
}

void store_bone(float positions[27], float axes[81], int bone, Vec3 at, Vec3 a0, Vec3 a1, Vec3 a2)
{
    vec3_store(positions + bone * 3, at);
    vec3_store(axes + bone * 9, a0);
    vec3_store(axes + bone * 9 + 3, a1);
    vec3_store(axes + bone * 9 + 6, a2);
}

} // namespace

RiderBodyFrame rider_pose_body_frame(const Bike* bike)
{
    const BikeInfo& r = bike->info;
    dBodyID rider = bike->bodies[BIKE_BODY_RIDER], head = bike->bodies[BIKE_BODY_STEERING_HEAD];
    RiderBodyFrame f;
    f.position = sim_vec_position(rider);
    for (int k = 0; k < 3; ++k)
        f.axis[k] = sim_vec_axis(rider, k);

    const Vec3 shoulders = frame_point(f, 0, r.left_shoulder[1], r.left_shoulder[2]);
    const Vec3 grips = sim_vec_rel_point(head, { 0, r.left_grip[1], r.left_grip[2] });
    const float t = vec3_length(shoulders - grips);
    if (!(t < 1.25f))
        return f;
    // Crowded onto the bars: the body turns back about its own x axis, up to atan 0.375,
    // pivoting on the hips. Only the drawn frame turns; the body keeps its exact state, or
    // a drawn race would no longer replay an undrawn one.
    const float w = std::fmin(1.25f - t, 1.0f);
    const Vec3 hip_local = { r.left_hip[0], r.left_hip[1], r.left_hip[2] };
    const Vec3 hip = frame_point(f, hip_local.x, hip_local.y, hip_local.z);
    const Vec3 x = f.axis[0];
    const Vec3 up = unit_or(f.axis[1] + f.axis[2] * (0.375f * w), f.axis[1]);
    const Vec3 back = unit_or(vec3_cross(x, up), f.axis[2]);
    f.axis[1] = unit_or(vec3_cross(back, x), up);
    f.axis[2] = back;
    f.position = hip - frame_vector(f, hip_local.x, hip_local.y, hip_local.z);
    return f;
}

void rider_pose_frame_rotation(const RiderBodyFrame& f, float rotation[9])
{
    for (int k = 0; k < 3; ++k) {
        rotation[0 + k] = f.axis[k].x;
        rotation[3 + k] = f.axis[k].y;
        rotation[6 + k] = f.axis[k].z;
    }
}

void rider_pose_two_bone_ik(float joint[3], const float root_in[3], float a, const float target_in[3],
                            float b, const float pole_in[3])
{
    const Vec3 root = load(root_in), d = load(target_in) - root;
    float reach = vec3_length(d);
    // A target at the root has no direction: the limb then hangs down.
    const Vec3 u = usable(reach) ? d * (1.0f / reach) : Vec3{ 0, -1, 0 };
    reach = std::fmin(reach, 0.95f * (a + b));
    // Nearer than |a - b| the two segments cannot meet; fold the limb completely instead
    // (never a zero reach, which the formula below divides by).
    reach = std::fmax(reach, std::fmax(std::fabs(a - b), TINY_LENGTH));
    const float g = (a * a + reach * reach - b * b) / (2 * reach);
    const Vec3 to_pole = load(pole_in) - root;
    Vec3 p = to_pole - u * vec3_dot(to_pole, u);
    float plen = vec3_length(p);
    // Nearly on the limb's line the rest is rounding noise, with no side to bend to.
    if (!usable(plen) || plen < 1e-3f * vec3_length(to_pole)) {
        // A pole on the limb's line: bend toward the world axis least along the limb.
        const float ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
        Vec3 e = ax <= ay && ax <= az ? Vec3{ 1, 0, 0 } : (ay <= az ? Vec3{ 0, 1, 0 } : Vec3{ 0, 0, 1 });
        p = e - u * vec3_dot(e, u);
        plen = vec3_length(p);
    }
    p = p * (1.0f / plen);
    p = vec3_unit(p - u * vec3_dot(p, u)); // square to the limb to the last bit that matters
    const float h = std::sqrt(std::fmax(a * a - g * g, 0.0f));
    vec3_store(joint, root + u * g + p * h);
}

void rider_pose_arms(const Bike* bike, float positions[27], float axes[81])
{
    const BikeInfo& r = bike->info;
    const RiderBodyFrame f = rider_pose_body_frame(bike);
    dBodyID head = bike->bodies[BIKE_BODY_STEERING_HEAD];
    const Vec3 sl = frame_point(f, r.left_shoulder[0], r.left_shoulder[1], r.left_shoulder[2]);
    const Vec3 sr = frame_point(f, r.right_shoulder[0], r.right_shoulder[1], r.right_shoulder[2]);
    const Vec3 gl = sim_vec_rel_point(head, load(r.left_grip));
    const Vec3 gr = sim_vec_rel_point(head, load(r.right_grip));
    const Vec3 spine = frame_vector(f, 0, r.left_shoulder[1] - r.left_hip[1], r.left_shoulder[2] - r.left_hip[2]);
    const Vec3 q = gr - gl;
    const float roll = sr.y - sl.y;

    const Vec3 pole_l = frame_point(f, r.left_shoulder[0] - 0.5f,
                                    r.left_shoulder[1] - (1.5f * std::fmax(roll, 0.0f) + 1),
                                    r.left_shoulder[2] + 2) - q;
    const Vec3 el = ik(sl, r.upper_arm, gl, r.forearm, pole_l);
    // The right elbow drops a little as the throttle opens.
    const Vec3 pole_r = frame_point(f, r.right_shoulder[0] + 0.5f,
                                    r.right_shoulder[1] - (1.5f * std::fmax(-roll, 0.0f) + 0.125f * bike->throttle + 0.9f),
                                    r.right_shoulder[2] + 2) + q;
    const Vec3 er = ik(sr, r.upper_arm, gr, r.forearm, pole_r);

    const Vec3 side = f.axis[0], down = -f.axis[1], back = f.axis[2];
    Vec3 a0 = unit_or(el - gl, side);
    Vec3 a1 = unit_or(vec3_cross(gl - gr, a0), down);
    store_bone(positions, axes, 0, el, a0, a1, vec3_cross(a0, a1));
    a0 = unit_or(gr - er, side);
    a1 = unit_or(vec3_cross(q, a0), down);
    store_bone(positions, axes, 1, er, a0, a1, vec3_cross(a0, a1));
    a0 = unit_or(sl - el, side);
    Vec3 a2 = unit_or(vec3_cross(a0, spine), back);
    store_bone(positions, axes, 2, sl, a0, vec3_cross(a2, a0), a2);
    a0 = unit_or(er - sr, side);
    a2 = unit_or(vec3_cross(a0, spine), back);
    store_bone(positions, axes, 3, sr, a0, vec3_cross(a2, a0), a2);
}

void rider_pose_legs(const Bike* bike, float positions[27], float axes[81])
{
    const BikeInfo& r = bike->info;
    const RiderBodyFrame f = rider_pose_body_frame(bike);
    const Vec3 hip[2] = { frame_point(f, r.left_hip[0], r.left_hip[1], r.left_hip[2]),
                          frame_point(f, r.right_hip[0], r.right_hip[1], r.right_hip[2]) };
    const Vec3 line = hip[1] - hip[0];
    float feet[2][3], weight[2];
    rider_pose_feet(bike, feet[0], &weight[0], feet[1], &weight[1]);
    const Vec3 pole[2] = { frame_point(f, r.left_hip[0] - 0.5f, r.left_hip[1], r.left_hip[2] - 2),
                           frame_point(f, r.right_hip[0] + 0.5f, r.right_hip[1], r.right_hip[2] - 2) };
    const Vec3 down = -f.axis[1], back = f.axis[2];
    for (int s = 0; s < 2; ++s) {
        const Vec3 foot = load(feet[s]);
        const Vec3 knee = ik(hip[s], r.thigh, foot, r.shin, pole[s]);
        Vec3 a1 = unit_or(hip[s] - knee, -down);
        Vec3 a2 = unit_or(vec3_cross(line, a1), back);
        store_bone(positions, axes, 6 + s, hip[s], vec3_cross(a1, a2), a1, a2);

        a1 = unit_or(knee - foot, -down);
        const Vec3 n = vec3_cross(hip[s] - knee, foot - knee);
        const Vec3 ref = vec3_dot(n, n) >= 0.001f ? line + (n - line) * weight[s] : line;
        a2 = unit_or(vec3_cross(ref, a1), back);
        store_bone(positions, axes, 4 + s, knee, vec3_cross(a1, a2), a1, a2);
    }
}

void rider_pose_pelvis(const Bike* bike, float positions[27], float axes[81])
{
    const BikeInfo& r = bike->info;
    const RiderBodyFrame f = rider_pose_body_frame(bike);
    const Vec3 centre = frame_point(f, 0, r.left_hip[1], r.left_hip[2]);
    const Vec3 shoulders = frame_point(f, 0, r.left_shoulder[1], r.left_shoulder[2]);
    const Vec3 a0 = f.axis[0], a1 = unit_or(shoulders - centre, f.axis[1]);
    store_bone(positions, axes, 8, centre, a0, a1, vec3_cross(a0, a1));
}

void rider_pose_bones(const Bike* bike, float positions[27], float axes[81])
{
    rider_pose_arms(bike, positions, axes);
    rider_pose_legs(bike, positions, axes);
    rider_pose_pelvis(bike, positions, axes);
}

void rider_pose_head(const Bike* bike, float head_position[3], float head_rotation[9])
{
    const BikeInfo& r = bike->info;
    const RiderBodyFrame f = rider_pose_body_frame(bike);
    vec3_store(head_position, frame_point(f, r.head_pivot[0], r.head_pivot[1], r.head_pivot[2]));
    const Vec3 x = f.axis[0], y = f.axis[1], z = f.axis[2];
    Vec3 v = sim_vec_velocity(bike->bodies[BIKE_BODY_RIDER]);
    // Rolling backward the head does not turn round: only the sideways motion counts.
    const float back = vec3_dot(z, v);
    if (back >= 0)
        v = v - z * back;

    // The head follows the direction of travel, up to 32 ft of look-ahead.
    const float s = std::fmin(vec3_length(z - v) / 32, 1.0f);
    Vec3 look = z - v * s;
    const float h = std::sqrt(look.x * look.x + look.z * look.z);
    look.y = std::fmax(h * (60 - h) * 7 / 1200, 0.0f) + h / 4;
    look = unit_or(look, z);

    // The neutral head: the body's axes tilted by atan(1 / 1.5).
    const float k = 0.5547002f;
    const Vec3 U = (y * 1.5f - z) * k, Z = (z * 1.5f + y) * k;
    const Vec3 world_up = { 0, 1, 0 };
    const Vec3 to_up = world_up - U;
    const float to_up_len = vec3_length(to_up);
    const Vec3 up = to_up_len <= 0.5f ? world_up : U + to_up * (0.5f / to_up_len);

    Vec3 l2 = look + U * (2 * vec3_dot(U, look));
    const Vec3 off = l2 - Z;
    const float off_len = vec3_length(off);
    if (off_len > 0.75f)
        l2 = Z + off * (0.75f / off_len);
    l2 = l2 - U * (2.0f / 3.0f * vec3_dot(U, l2));

    const Vec3 zh = unit_or(l2, Z);
    const Vec3 xh = unit_or(vec3_cross(up, l2), x);
    const Vec3 yh = unit_or(vec3_cross(l2, xh), U);
    const Vec3 cols[3] = { xh, yh, zh };
    for (int c = 0; c < 3; ++c) {
        head_rotation[0 + c] = cols[c].x;
        head_rotation[3 + c] = cols[c].y;
        head_rotation[6 + c] = cols[c].z;
    }
}
