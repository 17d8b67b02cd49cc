// The riding settings handed to one bike, in the order the bike's setters expect them.
#include "game/settings.h"

#include <cmath>

#include "game/net_client.h"
#include "sim/bike.h"

int settings_arcade_value()
{
    // A server that sent "no_arcade" overrides the player's choice.
    return net_client.net_no_arcade ? 0 : settings.arcade.index;
}

int settings_stop_wheelies_mode()
{
    // An index outside 0..2 falls back to entry 0, the mode for No, so the lookup stays inside the
    // three-entry table.
    const int i = settings.stop_wheelies.index;
    return stop_wheelies_modes[i >= 0 && i < 3 ? i : 0];
}

// Everything is passed as a number read at the time of the call, so a setting changed later
// reaches the bike only when this runs again. Values are not clamped here.
void settings_apply_to_bike(Bike* bike)
{
    const Settings& s = settings;
    // For sliders handed over unscaled: the record holds a double and the conversion to float is
    // spelled out once.
    auto f = [](const SettingSlider& x) { return float(x.value); };
    bike_set_leveling(bike, f(s.leveling));
    bike_set_roll_damping(bike, f(s.roll_damping));
    bike_set_roll_limit_angle(bike, float(s.roll_limit_angle.value * M_PI / 180)); // degrees to radians
    bike_set_roll_limit_factor(bike, f(s.roll_limit_factor));
    bike_set_steering_damping(bike, f(s.steering_damping));
    bike_set_steering_strength(bike, f(s.steering_strength));
    bike_set_max_steering_force(bike, f(s.max_steering_force));

    // Goes through the helper rather than s.arcade.index, so that a race server's ban also holds
    // here.
    bike_set_arcade(bike, settings_arcade_value());
    bike_set_front_antilock(bike, s.front_brake.index);
    bike_set_rear_antilock(bike, s.rear_brake.index);

    bike_set_stop_wheelies(bike, settings_stop_wheelies_mode());
    bike_set_auto_shift(bike, s.auto_shift.index);
    bike_set_auto_dab(bike, s.auto_dab.index);

    bike_set_direct_steering(bike, f(s.direct_steering));
    bike_set_slow_damping_speed(bike, f(s.slow_damping_speed));
    bike_set_slow_damping_factor(bike, f(s.slow_damping_factor));
    bike_set_land_damping_falloff(bike, f(s.land_damping_falloff));
    bike_set_land_damping_factor(bike, f(s.land_damping_factor));
    bike_set_auto_clutch_rpms(bike, f(s.auto_clutch_rpms));
    bike_set_brake_torque(bike, f(s.brake_torque));
    bike_set_rear_brake_torque(bike, f(s.rear_brake_torque));

    // Evaluated left to right in double, so 15 becomes 330 / 15 = 22. Grouping 22 / 15 first would
    // be integer division and give 1.
    bike_set_max_dab_speed(bike, float(s.max_dab_speed.value * 22 / 15)); // miles per hour to ft/s

    bike_set_sprocket_adjustment(bike, f(s.front_sprocket_adjustment), f(s.rear_sprocket_adjustment));

    // A damping setting of 50 is the bike's own damping.
    bike_set_fork_adjustment(bike, float(s.fork_compression_adjustment.value * 0.01 + 0.5),
                             float(s.fork_rebound_adjustment.value * 0.01 + 0.5),
                             float(s.fork_spring_rate_adjustment.value * 0.01),
                             float(s.fork_preload_adjustment.value * 0.01),
                             float(s.fork_oil_level_adjustment.value * 0.01));
    // Same scale as the fork: damping settings of 0, 50 and 100 become 0.5, 1.0 and 1.5. Spring
    // rate and preload have no offset, so 50 becomes 0.5.
    bike_set_shock_adjustment(bike, float(s.shock_compression_adjustment.value * 0.01 + 0.5),
                              float(s.shock_rebound_adjustment.value * 0.01 + 0.5),
                              float(s.shock_spring_rate_adjustment.value * 0.01),
                              float(s.shock_preload_adjustment.value * 0.01));

    // Grouped by kind, y before z, whereas Settings declares each axis's spring and damping
    // together. All are floats, so a swapped pair would still compile.
    bike_set_rider_springs(bike, float(s.rider_yspring.value * 0.01), float(s.rider_zspring.value * 0.01));
    bike_set_rider_damping(bike, float(s.rider_ydamping.value * 0.01), float(s.rider_zdamping.value * 0.01));
    bike_set_rider_mass_distribution(bike, f(s.rider_mass_distribution));
}
