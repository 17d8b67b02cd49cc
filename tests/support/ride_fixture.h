// ride_fixture.h: gl tests that ride real bikes: the bike table's shapes in a fresh game
// folder, the ODE world, flat ground in the one terrain record and a zeroed race clock.
// Bikes made here are destroyed after the test.
#pragma once
#include <vector>

#include "support/gl_context.h"

struct Bike;

class RideTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A bike of the model in slot 0, dropped onto the ground at (x, z) facing yaw (rad).
    Bike* make_bike(float x = 512, float z = 512, float yaw = 0, const char* model = "ra250f(2009)");
    // n steps of every bike made here (contacts, world step, updates, tick).
    void run(int n);
    std::vector<Bike*> bikes;
};

// The number of joints of a type on a body (dJointTypeContact, dJointTypeAMotor, ...).
int ride_joints_on(void* body, int type);
