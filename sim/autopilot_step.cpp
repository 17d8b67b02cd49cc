// The robot step: the followed line kept and grown a piece at a time, the start around the
// gate drop, and the riding handed to the control or to the recovery of a lost robot.
#include "sim/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mt.h"
#include "engine/runtime.h"
#include "engine/talc_base.h"
#include "sim/autopilot_control.h"
#include "sim/bike.h"
#include "sim/lines.h"
#include "sim/lines_chain.h"
#include "sim/race.h"
#include "sim/sim_body.h"
#include "sim/sim_push.h"
#include "sim/sim_vec.h"
#include "sim/sim_world.h"
#include "terrain/timing_gates.h"

namespace {

constexpr int ROBOT_ASSISTS = 0x3e; // wheelie cut, stoppie release, both antilocks, auto shift
constexpr int LOOK_AHEAD_SEGMENTS = 8;
constexpr int TRIM_BEHIND = 30;       // samples kept behind the cursor
constexpr int FIRST_ADVANCE_TICKS = 3840; // 30 s: the start's grace before recovery
constexpr int STUCK_TICKS = 19 * 128;
constexpr int LOST_TICKS = 40 * 128;

float clampf(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }
float uniform() { return static_cast<float>(mt_next() / 4294967296.0); }

LineSample* line_items(Bike* b) { return static_cast<LineSample*>(b->followed_line.data); }
int line_count(const Bike* b) { return b->followed_line.data ? b->followed_line.count : 0; }
Vec3 at(const LineSample& s) { return {s.x, s.y, s.z}; }
float xz_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
bool crashed(const Bike* b) { return b->crash_timer > 0; }

Vec3 frame_forward(const Bike* b) { return -sim_vec_axis(b->bodies[BIKE_BODY_FRAME], 2); }

// The second gear, or the first when the bike has none.
int start_gear(const Bike* b) { return b->info.gear_ratios[1] > 0.0f ? 1 : 0; }

// 2. The cursor runs ahead of the bike, at most a sample a step, until about 60 ft ahead;
// it waits while the piece to it points back at the bike.
void advance_cursor(Bike* b)
{
    const int n = line_count(b);
    BikeRobotState& r = b->robot;
    if (r.followed_cursor >= n)
        return;
    const LineSample* s = line_items(b);
    const Vec3 pos = sim_vec_position(b->bodies[BIKE_BODY_FRAME]);
    const Vec3 cursor = at(s[r.followed_cursor]);
    const float d = xz_distance(cursor, pos);
    if (d >= (r.recovery_count == 3 ? 30.0f : 60.0f))
        return;
    if (d > 4.0f && r.followed_cursor >= 1) {
        const Vec3 piece = cursor - at(s[r.followed_cursor - 1]);
        const Vec3 f = frame_forward(b);
        if (std::hypot(piece.x, piece.z) > 1.0f && piece.x * f.x + piece.z * f.z < 0.0f)
            return;
    }
    ++r.followed_cursor;
    r.last_advance_tick = race.sim_tick;
    if (r.recovery_count > 0)
        --r.recovery_count;
    if (r.followed_cursor >= n) {
        b->followed_line.count = 0;
        r.followed_cursor = 0;
    }
}

// The chain level the robot follows: its far level while it leads by more than its gap.
int level_in_use(const Bike* b)
{
    const Personality& p = autopilot_personalities[b->robot.personality];
    if (race.classification_count >= 2 && race.classification[0].slot == b->slot) {
        const ClassificationEntry& second = race.classification[1];
        const int mine = timing_get_gate_tick(&b->progress, second.gates_passed - 1);
        const int theirs = second.last_gate_tick;
        const int lead = mine > 0 && theirs > 0 && theirs > mine ? theirs - mine : 0;
        if (lead * sim_step > p.gap)
            return p.far_level;
    }
    return p.near_level;
}

// 3f. Joins the end of the followed line to the new piece (followed-line sample n0) with a
// cubic from the sample at h, when both ends lie on the ground.
void blend_join(Bike* b, int n0)
{
    LineSample* s = line_items(b);
    const int h = std::max(n0 - 5, b->robot.followed_cursor);
    const int m = n0 - h;
    if (m < 1 || n0 + 1 >= line_count(b) || s[h].speed < 0.0f || s[n0].speed < 0.0f)
        return;
    const LineSample a = s[h], bs = s[n0];
    Vec3 pa = at(a), ta;
    if (h == 0) { // the robot's own position and heading start the join
        pa = sim_vec_position(b->bodies[BIKE_BODY_FRAME]);
        ta = frame_forward(b) * (static_cast<float>(n0) * 7.5f);
    } else {
        ta = (at(a) - at(s[h - 1])) * static_cast<float>(m);
    }
    const Vec3 pb = at(bs), tb = (at(s[n0 + 1]) - pb) * static_cast<float>(m);
    const Vec3 c2 = (pb - pa) * 3.0f - ta * 2.0f - tb;
    const Vec3 c3 = (pa - pb) * 2.0f + ta + tb;
    for (int i = h + 1; i < n0; ++i) {
        const float u = static_cast<float>(i - h) / static_cast<float>(m);
        const Vec3 p = pa + ta * u + c2 * (u * u) + c3 * (u * u * u);
        s[i].x = p.x;
        s[i].y = p.y;
        s[i].z = p.z;
        s[i].speed = std::min(s[i].speed, a.speed + (bs.speed - a.speed) * u);
        s[i].roll = a.roll + (bs.roll - a.roll) * u;
    }
}

// 3. Chooses the next segment's piece by chain cost, fit and how recently it was taken,
// and appends it to the followed line.
void append_piece(Bike* b)
{
    BikeRobotState& r = b->robot;
    const int rows = first_lap_segments + lap_segments;
    if (!line_slots || rows <= 0 || b->progress.finished || line_count(b) - r.followed_cursor > 10)
        return;
    const int row = lines_segment_row(r.next_segment);
    LineSlot* slots = lines_row(row);
    if (!slots)
        return;
    bool any = false;
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k)
        any = any || slots[k].sample_count > 0;
    if (!any)
        return;

    // a. Scores from the chains over the coming segments.
    const int level = level_in_use(b);
    static LinesChainLayer back[LOOK_AHEAD_SEGMENTS - 1];
    LinesChainCosts costs;
    lines_chain_solve(back, costs, r.next_segment, LOOK_AHEAD_SEGMENTS, level);
    float best_cost[LINE_SLOTS_PER_SEGMENT];
    float cheapest = 0.0f;
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k) {
        best_cost[k] = static_cast<float>(*std::min_element(costs[k], costs[k] + LINE_SLOTS_PER_SEGMENT));
        cheapest = k == 0 ? best_cost[k] : std::min(cheapest, best_cost[k]);
    }
    // The exploring level has no chain of its own; a chain entry of 0 names no slot.
    const int chain_id = level < LINE_CHAIN_LEVELS ? line_chain[level * rows + row] : 0;
    const float clock = static_cast<float>(race.sim_tick * sim_step);
    float score[LINE_SLOTS_PER_SEGMENT];
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k) {
        score[k] = best_cost[k] <= 0.0f ? 1.0f : cheapest / best_cost[k];
        if (chain_id != 0 && slots[k].sample_count > 0 && slots[k].id == chain_id)
            score[k] += (1.0f - score[k]) * clampf((clock - 40.0f) * 0.05f, 0.0f, 1.0f);
        if (row == 0)
            score[k] = 0.8f + 0.2f * score[k];
    }

    // b. How well each piece starts where the followed line ends.
    float fit[LINE_SLOTS_PER_SEGMENT] = {};
    const int n = line_count(b);
    const LineSample* s = line_items(b);
    const Vec3 pos = sim_vec_position(b->bodies[BIKE_BODY_FRAME]);
    float centre[3] = {};
    float radius = 0.0f, end_speed = 0.0f;
    if (n >= 3) {
        lines_turn_centre(s[n - 3], s[n - 2], s[n - 1], centre);
        radius = std::hypot(s[n - 1].x - centre[0], s[n - 1].z - centre[2]);
        end_speed = std::fabs(s[n - 1].speed);
    }
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k) {
        const LineSlot& slot = slots[k];
        if (n < 3) {
            if (slot.sample_count > 0) {
                const float c = clampf((100.0f - vec3_length(at(slot.samples[0]) - pos)) / 96.0f, 0.0f, 1.0f);
                fit[k] = 10.0f * c * c * c;
            }
        } else if (slot.sample_count >= 2) {
            const LineSample& p0 = slot.samples[0];
            const LineSample& p1 = slot.samples[1];
            const float d0 = std::hypot(p0.x - centre[0], p0.z - centre[2]);
            const float d1 = std::hypot(p1.x - centre[0], p1.z - centre[2]);
            const float fa = clampf((15.0f - (end_speed - std::fabs(p0.speed))) / 5.0f, 0.0f, 1.0f);
            const float fb = clampf((5.0f - std::fabs(radius - d0)) / 3.5f, 0.0f, 1.0f);
            const float fc = clampf((3.0f - std::fabs(d1 - d0)) / 2.0f, 0.0f, 1.0f);
            const float bc = fb * fc;
            fit[k] = fa * bc * bc * bc;
        }
    }

    // c. The winner, only among pieces a robot can follow: two samples or more, so that the
    // join's end tangent has a sample to read.
    int winner = -1;
    float best = 0.0f;
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k) {
        if (slots[k].sample_count < 2)
            continue;
        const float rest = clampf(static_cast<float>((race.sim_tick - slots[k].last_picked) * sim_step / 3.0),
                                  0.0f, 1.0f);
        const float total = score[k] * rest + fit[k];
        if (winner < 0 || total > best) {
            winner = k;
            best = total;
        }
    }
    if (winner < 0)
        return;
    LineSlot& w = slots[winner];
    if (debug_level)
        talc_log_printf("auto pilot: picking %d score = %f match = %f last_picked = %f\n", winner, score[winner],
                        fit[winner], (race.sim_tick - w.last_picked) * sim_step);

    // d. The winner and every piece ending where it ends rest for a while.
    const Vec3 end = at(w.samples[w.sample_count - 1]);
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; ++k)
        if (k != winner && slots[k].sample_count > 0 &&
            vec3_length(at(slots[k].samples[slots[k].sample_count - 1]) - end) <= 3.0f)
            slots[k].last_picked = race.sim_tick;
    w.last_picked = race.sim_tick;

    // e. Remembered for judging; the followed line trimmed behind the cursor.
    const int segment = r.next_segment;
    b->followed_line_ring[segment % 4] = w.id;
    ++r.next_segment;
    if (r.followed_cursor > TRIM_BEHIND) {
        const int drop = std::min(r.followed_cursor - TRIM_BEHIND, line_count(b));
        LineSample* items = line_items(b);
        std::memmove(items, items + drop, sizeof(LineSample) * static_cast<size_t>(line_count(b) - drop));
        b->followed_line.count -= drop;
        r.followed_cursor = TRIM_BEHIND;
    }

    // f. Appended, joined smoothly to what was there.
    if (line_count(b) == 0)
        for (int i = 0; i < 5; ++i)
            talc_array_append(&b->followed_line, &w.samples[0]);
    const int n0 = line_count(b);
    for (int i = 0; i < w.sample_count; ++i)
        talc_array_append(&b->followed_line, &w.samples[i]);
    blend_join(b, n0);

    // g. The race's first piece: the cursor starts 10 ft along it, with time to get going.
    if (segment == 0) {
        const LineSample* items = line_items(b);
        const int count = line_count(b);
        int c = count;
        for (int i = 0; i < count; ++i)
            if (vec3_length(at(items[i]) - at(items[0])) > 10.0f) {
                c = i;
                break;
            }
        r.followed_cursor = c;
        r.last_advance_tick = FIRST_ADVANCE_TICKS;
    }
}

void stand(Bike* b)
{
    b->throttle = 0.0f;
    b->clutch = 0.0f;
    b->front_brake = b->rear_brake = 1.0f;
    b->steer = 0.0f;
    b->sit = 1.0f;
}

// Behind the gate: seated on the brakes in second gear with the clutch out.
void hold(Bike* b, float throttle)
{
    b->sit = crashed(b) ? 0.0f : 1.0f;
    b->flags &= static_cast<uint8_t>(~BIKE_FLAG_AUTO_SHIFT);
    b->clutch = 0.0f;
    b->front_brake = b->rear_brake = 1.0f;
    b->steer = 0.0f;
    b->gear = start_gear(b);
    b->throttle = crashed(b) ? 0.0f : throttle;
}

// 5. The start; false once the robot rides.
bool start(Bike* b)
{
    const float t = static_cast<float>(race.sim_tick * sim_step);
    const float drop = static_cast<float>(race.gate_drop_tick * sim_step);
    if (t >= drop + 5.0f)
        return false;
    const float t5 = static_cast<float>(race.race_five_second_ticks * sim_step);
    float& r = b->robot.reaction_time;
    if (r == 0.0f)
        r = 2.0f * uniform();
    if (t < t5) {
        // Blipping the throttle at random while waiting.
        if (r < 0.0f) {
            if (t > -r) {
                r = std::min(t + 2.0f + 0.5f * uniform(), t5);
                hold(b, 0.0f);
            } else {
                hold(b, 1.0f);
            }
        } else if (t > r) {
            r = -(t + 0.25f + 0.5f * uniform());
            hold(b, 1.0f);
        } else {
            hold(b, 0.0f);
        }
        return true;
    }
    if (r <= t5)
        r = t5 + 0.125f + 0.375f * uniform();
    if (r < drop) {
        if (t < r) {
            hold(b, 0.0f);
            return true;
        }
        const Personality& p = autopilot_personalities[b->robot.personality];
        r = drop + p.reaction_min + (p.reaction_max - p.reaction_min) * uniform();
    }
    if (t < r) {
        hold(b, 1.0f);
        return true;
    }
    if (t < r + 2.0f) {
        autopilot_launch(b, t - r);
        return true;
    }
    return false;
}

// 6. A robot that has lost its line steers back toward the cursor, and is pushed there when
// it does not get going.
void recover(Bike* b, float progress)
{
    BikeRobotState& r = b->robot;
    const int n = line_count(b);
    if (race.sim_tick - r.last_advance_tick >= LOST_TICKS) {
        r.recovery_count = 3;
        r.followed_cursor = race.sim_tick % n;
        r.last_advance_tick = race.sim_tick;
    }
    const LineSample* s = line_items(b);
    auto sample = [&](int k) -> const LineSample& { return s[std::clamp(k, 0, n - 1)]; };
    const Vec3 target = at(sample(r.followed_cursor));
    const int from = static_cast<int>(progress);
    int jump = -1;
    for (int j = from; j <= from + 20 && jump < 0; ++j)
        if (sample(j).speed < 0.0f && sample(j + 1).speed < 0.0f)
            jump = j;

    const dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    const Vec3 pos = sim_vec_position(frame);
    if (race.sim_tick - r.last_advance_tick <= STUCK_TICKS) {
        const float u = vec3_length(sim_vec_velocity(frame));
        b->sit = 0.0f;
        float limit = 0.5f;
        if (u < 10.0f) {
            limit = 1.0f / 6.0f;
            b->sit = 1.0f;
        } else if (u < 20.0f) {
            limit = 0.5f * (1.0f / 3.0f + (2.0f / 3.0f) * 0.1f * (u - 10.0f));
        }
        const Vec3 p = sim_vec_from_world(frame, target - pos);
        float lean;
        if (std::fabs(p.x) <= -p.z)
            lean = p.z < 0.0f ? clampf(0.5f * p.x / p.z, -limit, limit) : 0.0f; // on the spot: upright
        else
            lean = p.x >= 0.0f ? -limit : limit;
        if (4.0f * std::fabs(p.x) > -p.z || (jump >= 0 && jump - from < 8))
            r.recovery_count = 3;
        const float roll = sim_body_roll_angle(frame);
        const float roll_rate = sim_vec_from_world(frame, sim_vec_angular_velocity(frame)).z;
        b->steer = clampf(2.0f * (roll_rate - clampf(4.0f * (lean - roll), -4.0f, 4.0f)), -1.0f, 1.0f);
        autopilot_speed_control(b, u, u < 10.0f && std::fabs(roll) > 1.0f / 6.0f ? 5.0f : 15.0f);
        return;
    }
    // Stuck: walked toward the line, half the bike's weight taken off the ground.
    const dBodyID front = b->bodies[BIKE_BODY_FRONT_WHEEL];
    const Vec3 to = target - sim_vec_position(front);
    const float len = std::hypot(to.x, to.z);
    const float v[3] = {len > 0.0f ? 5.0f * to.x / len : 0.0f, 0.0f, len > 0.0f ? 5.0f * to.z / len : 0.0f};
    sim_push_toward_velocity(front, 2000.0f, v);
    dBodyAddForce(frame, 0.0, 16.0 * b->total_mass, 0.0);
    const dJointID steering = b->joints[BIKE_JOINT_STEERING];
    b->steer = clampf(-static_cast<float>(dJointGetHingeAngle(steering) + dJointGetHingeAngleRate(steering)) * 0.25f,
                      -1.0f, 1.0f);
    b->sit = crashed(b) ? 0.0f : 1.0f;
    b->clutch = 0.0f;
    b->throttle = 0.0f;
    b->front_brake = b->rear_brake = 0.0f;
}

// 6. The control rides the line, or the recovery brings a lost robot back to it.
void ride(Bike* b)
{
    const float progress = autopilot_line_progress(b);
    if (b->robot.recovery_count == 0)
        autopilot_control(b, progress);
    else
        recover(b, progress);
}

} // namespace

float autopilot_launch(Bike* b, float seconds)
{
    float x = std::max(4.0f * seconds, 0.0f);
    if (x < 0.75f) {
        b->flags &= static_cast<uint8_t>(~BIKE_FLAG_AUTO_SHIFT);
        b->gear = start_gear(b);
    } else {
        x = std::min(x, 1.0f);
        b->flags |= BIKE_FLAG_AUTO_SHIFT;
    }
    b->throttle = crashed(b) ? 0.0f : 1.0f;
    b->sit = clampf(1.0f - x, 0.0f, 1.0f);
    b->clutch = clampf(x, 0.0f, 1.0f);
    b->front_brake = b->rear_brake = 0.0f;
    b->steer = 0.0f;
    return x;
}

void autopilot_step(Bike* b)
{
    if (b->robot.personality == 0)
        return;
    b->flags |= ROBOT_ASSISTS;
    advance_cursor(b);
    append_piece(b);
    if (b->robot.followed_cursor >= line_count(b)) {
        stand(b);
        return;
    }
    if (!start(b))
        ride(b);
}

void autopilot_ride_line(Bike* b)
{
    b->flags |= ROBOT_ASSISTS;
    advance_cursor(b);
    if (b->robot.followed_cursor >= line_count(b))
        stand(b);
    else
        ride(b);
}
