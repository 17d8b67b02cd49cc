// sim_vec.h: a rigid body's pose and motion as single-precision Vec3 values, so that the
// riding code reads as formulas. ODE keeps double precision; every value that feeds back
// into the bike's own state goes through float, in a fixed order, so a race replays exactly.
#pragma once
#include <ode/ode.h>

#include "engine/vec3.h"

inline Vec3 sim_vec_from(const dReal* v)
{
    return { float(v[0]), float(v[1]), float(v[2]) };
}

inline Vec3 sim_vec_position(dBodyID b) { return sim_vec_from(dBodyGetPosition(b)); }
inline Vec3 sim_vec_velocity(dBodyID b) { return sim_vec_from(dBodyGetLinearVel(b)); }
inline Vec3 sim_vec_angular_velocity(dBodyID b) { return sim_vec_from(dBodyGetAngularVel(b)); }

// Column k of the body's rotation: its x (0), y (1) or z (2) axis in world coordinates.
inline Vec3 sim_vec_axis(dBodyID b, int k)
{
    const dReal* r = dBodyGetRotation(b); // 3 x 4, row-major
    return { float(r[k]), float(r[4 + k]), float(r[8 + k]) };
}

// The world position of a point given in body coordinates.
inline Vec3 sim_vec_rel_point(dBodyID b, Vec3 p)
{
    dVector3 out;
    dBodyGetRelPointPos(b, p.x, p.y, p.z, out);
    return sim_vec_from(out);
}

// The velocity of the body at a world point.
inline Vec3 sim_vec_point_velocity(dBodyID b, Vec3 p)
{
    dVector3 out;
    dBodyGetPointVel(b, p.x, p.y, p.z, out);
    return sim_vec_from(out);
}

// The velocity of the body at a point given in body coordinates.
inline Vec3 sim_vec_rel_point_velocity(dBodyID b, Vec3 p)
{
    dVector3 out;
    dBodyGetRelPointVel(b, p.x, p.y, p.z, out);
    return sim_vec_from(out);
}

inline Vec3 sim_vec_to_world(dBodyID b, Vec3 v)
{
    dVector3 out;
    dBodyVectorToWorld(b, v.x, v.y, v.z, out);
    return sim_vec_from(out);
}

inline Vec3 sim_vec_from_world(dBodyID b, Vec3 v)
{
    dVector3 out;
    dBodyVectorFromWorld(b, v.x, v.y, v.z, out);
    return sim_vec_from(out);
}
