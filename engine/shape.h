// shape.h: collision shapes (a few spheres fixed to one body) read from .shp files and
// cached for the run, and per-owner instances of them. Only the data lives here; the
// contacts that involve spheres are the simulation's (sim/shape.h).
#pragma once

enum {
    SHAPE_MAX_SPHERES = 4096, // a larger count in a file is refused
};

struct ShapeSphere {
    float centre[3]; // ft: body coordinates in a cached shape, world after a transform
    float radius;    // ft, > 0
    float friction;  // Coulomb mu, >= 0
    float spring;    // kp, lbf/ft, > 0
    float damping;   // kd, lbf s/ft, >= 0
};

struct Shape {
    const char* name;        // as requested; stored after the spheres, same allocation
    int sphere_count;
    ShapeSphere* spheres;    // right after the record, same allocation
    const Shape* template_shape; // null for a cached shape; the source of an instance
    float bounding_radius;   // ft: max over spheres of |centre| + radius; 0 when empty
};

// ---- load -------------------------------------------------------------------------------
// The cached shape of a file, reading it on first request; null (nothing cached) when the
// file is missing or unreadable. A bad count or value posts one log line. Never freed.
const Shape* shape_load(const char* name);
// The shape of a file read afresh, outside the cache: one allocation that the caller frees
// with free(); null when missing or unreadable, after the log line of a bad count or value.
Shape* shape_read(const char* name);
// A private copy of the cached shape in one allocation, freed by the owner with free();
// null when the shape cannot be loaded.
Shape* shape_instance(const char* name);

// ---- queries ----------------------------------------------------------------------------
const char* shape_get_name(const Shape* shape);
float shape_get_radius(const Shape* shape);
