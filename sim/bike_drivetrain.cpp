#include "sim/bike_drivetrain.h"

#include <algorithm>
#include <cmath>

#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_vec.h"
#include "sim/sim_world.h"

namespace {

constexpr float PI = 3.14159265358979f;

int on_ground(const WheelContact& w) { return w.depth > 0.0f; }

// On the ground and its contact point moving faster than 2 ft/s.
int slips(const WheelContact& w)
{
    const float* v = w.point_velocity;
    return on_ground(w) && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 4.0f;
}

float engine_torque(const Bike* bike, float rpm)
{
    const int bin = bike_torque_bin(rpm);
    const float closed = bike->info.closed_throttle_torque[bin];
    float t = closed + (bike->info.open_throttle_torque[bin] - closed) * bike->throttle;
    if ((bike->flags & BIKE_FLAG_STOP_WHEELIES_ENGINE) && !on_ground(bike->front_contact) &&
        on_ground(bike->rear_contact) && t > 0.0f) {
        dBodyID frame = bike->bodies[BIKE_BODY_FRAME];
        const float pitch_rate = sim_vec_from_world(frame, sim_vec_angular_velocity(frame)).x;
        if (pitch_rate > -0.03125f) // the nose is not already dropping: no drive
            t = 0.0f;
    }
    return t;
}

void set_brake(dJointID axle, float torque)
{
    dJointSetHingeParam(axle, dParamVel, 0.0);
    dJointSetHingeParam(axle, dParamFMax, torque);
}

} // namespace

float bike_overall_ratio(const Bike* bike)
{
    return bike->info.primary_ratio * bike->info.gear_ratios[bike->gear] * bike->final_drive;
}

int bike_torque_bin(float rpm)
{
    const float x = rpm * 0.002f + 0.5f;
    if (!(x >= 1.0f)) // NaN, negative and the first half bin alike
        return 0;
    if (x >= float(BIKE_TORQUE_BINS - 1))
        return BIKE_TORQUE_BINS - 1;
    return int(x);
}

float bike_effective_clutch(const Bike* bike, float rpm, float coupling_torque)
{
    const float input = bike->clutch;
    if (coupling_torque < 0.0f) // engine braking: no automatic clutch
        return input;
    const float start = bike->settings.auto_clutch_rpms;
    if (rpm <= start + 2000.0f)
        return std::min(std::clamp((rpm - start) / 2000.0f, 0.0f, 1.0f), input);
    return input;
}

float bike_get_engine_rpm(const Bike* bike)
{
    return bike->engine_speed * BIKE_RPM_PER_RAD_S;
}

float bike_get_engine_torque(const Bike* bike)
{
    return engine_torque(bike, bike->engine_speed * BIKE_DRIVE_RPM_PER_RAD_S);
}

void bike_drivetrain_step(Bike* bike)
{
    dJointID rear_axle = bike->joints[BIKE_JOINT_REAR_AXLE];

    // Four decisions a second, only with the rear suspension loaded and the tyre gripping.
    if ((bike->flags & BIKE_FLAG_AUTO_SHIFT) &&
        dJointGetHingeAngle(bike->joints[BIKE_JOINT_SWINGARM]) < -0.01 &&
        race.sim_tick % 32 == 0 && !slips(bike->rear_contact)) {
        const float wheel_rpm = float(dJointGetHingeAngleRate(rear_axle)) *
                                bike_overall_ratio(bike) * BIKE_DRIVE_RPM_PER_RAD_S;
        if (wheel_rpm < bike->info.downshift_rpm)
            bike->gear = bike_gear_clamp(bike, bike->gear - 1);
        else if (wheel_rpm > bike->info.upshift_rpm)
            bike->gear = bike_gear_clamp(bike, bike->gear + 1);
    }

    const float g = bike_overall_ratio(bike);
    const float rpm = bike->engine_speed * BIKE_DRIVE_RPM_PER_RAD_S;
    const float torque = engine_torque(bike, rpm);

    // The clutch: a torsion spring between the engine (on the wheel side of the gearbox)
    // and the rear axle, slipping beyond a wind-up of c x pi/4.
    const float axle_angle = float(dJointGetHingeAngle(rear_axle));
    float d = bike->engine_angle - axle_angle;
    if (d > PI)
        d -= 2.0f * PI;
    else if (d < -PI)
        d += 2.0f * PI;
    const float tau = (bike->engine_speed - g * float(dJointGetHingeAngleRate(rear_axle))) * 0.75f +
                      d * 7500.0f;
    const float c = bike_effective_clutch(bike, rpm, tau);
    const float wind_up = c * (PI / 4.0f);
    if (d > wind_up)
        bike->engine_angle = axle_angle + wind_up;
    else if (d < -wind_up)
        bike->engine_angle = axle_angle - wind_up;
    const float transmitted = c * c * tau;
    // The axles turn about their x axes; a negative x torque rolls the rear wheel forward.
    dBodyAddRelTorque(bike->bodies[BIKE_BODY_REAR_WHEEL], -transmitted, 0.0, 0.0);
    dBodyAddRelTorque(bike->bodies[BIKE_BODY_FRAME], transmitted, 0.0, 0.0);

    const float step = float(sim_step);
    bike->engine_speed += step * (torque - transmitted / g) / bike->engine_inertia;
    // A remainder, not repeated additions of 2 pi: a non-finite speed must not hang here.
    bike->engine_angle = std::remainder(bike->engine_angle + step * bike->engine_speed / g,
                                        2.0f * PI);

    float front = bike->settings.brake_torque * bike->front_brake;
    if ((bike->flags & BIKE_FLAG_FRONT_ANTILOCK) && slips(bike->front_contact))
        front = 0.0f;
    if ((bike->flags & BIKE_FLAG_STOP_WHEELIES_BRAKE) && on_ground(bike->front_contact) &&
        !on_ground(bike->rear_contact))
        front = 0.0f;
    set_brake(bike->joints[BIKE_JOINT_FRONT_AXLE], front);

    float rear = bike->settings.rear_brake_torque * bike->rear_brake;
    if ((bike->flags & BIKE_FLAG_REAR_ANTILOCK) && slips(bike->rear_contact))
        rear = 0.0f;
    set_brake(rear_axle, rear);
}
