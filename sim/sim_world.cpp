/*
 * Opens and closes the physics world and its contact group, with the null world pointer marking
 * the closed state so repeated calls do nothing.
 */
#include "sim/sim_world.h"

dWorldID ode_world = nullptr;
dJointGroupID contact_group = nullptr;

void sim_world_open()
{
    if (ode_world)
        return;
    dInitODE2(0);
    ode_world = dWorldCreate();
    dWorldSetGravity(ode_world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
}

void sim_world_close()
{
    if (!ode_world)
        return;
    dJointGroupDestroy(contact_group);
    dWorldDestroy(ode_world);
    contact_group = nullptr;
    ode_world = nullptr;
    dCloseODE();
}
