/*
 * Reads collision shapes from text files into single heap blocks and hands out either shared
 * cached shapes or private copies. shape_load searches shape_cache by name and falls back to
 * shape_read, which parses and checks a file; shape_instance copies what shape_load returns. Each
 * block holds the record, its spheres and its name, so one free() releases a shape.
 */
#include "engine/shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/mem.h"
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "engine/vec3.h"

namespace {

GrowArray shape_cache; // of const Shape*; data null until the first load

// The shape's spheres and name laid out after its record.
size_t shape_bytes(int count, size_t name_length)
{
    // Each sphere takes 28 bytes (7 floats), so 2 spheres named "a.shp" need 56 + 6 bytes after
    // the record, the 6 including the closing zero.
    return sizeof(Shape) + (size_t)count * sizeof(ShapeSphere) + name_length + 1;
}

void shape_fix_pointers(Shape* s, int count)
{
    // Both pointers follow from the block's own address and the count, so this must run again
    // whenever a block is copied.
    s->spheres = reinterpret_cast<ShapeSphere*>(s + 1);
    s->name = reinterpret_cast<const char*>(s->spheres + count);
}

bool value_ok(float v, bool positive)
{
    // NaN and infinity fail isfinite, so neither can reach the stored sphere or its bound.
    return std::isfinite(v) && (positive ? v > 0.0f : v >= 0.0f);
}

} // namespace

Shape* shape_read(const char* name)
{
    Stream* in = stream_open(name, "rb");
    if (!in)
        return nullptr;
    int count = 0;
    if (stream_scanf(in, "%d", &count) != 1 || count < 0 || count > SHAPE_MAX_SPHERES) {
        talc_log_printf("Bad sphere count in shape file %.900s\n", name);
        stream_close(in);
        return nullptr;
    }
    const size_t name_length = strlen(name);
    Shape* s = static_cast<Shape*>(mem_alloc_or_die(shape_bytes(count, name_length)));
    shape_fix_pointers(s, count);
    s->sphere_count = count;
    s->template_shape = nullptr;
    memcpy(const_cast<char*>(s->name), name, name_length + 1);
    float bound = 0.0f;
    for (int i = 0; i < count; ++i) {
        ShapeSphere* p = &s->spheres[i];
        const bool read = stream_scanf(in, "%f", &p->centre[0]) == 1 &&
                          stream_scanf(in, "%f", &p->centre[1]) == 1 &&
                          stream_scanf(in, "%f", &p->centre[2]) == 1 &&
                          stream_scanf(in, "%f %f %f %f", &p->radius, &p->friction, &p->spring,
                                       &p->damping) == 4;
        const bool good = read && std::isfinite(p->centre[0]) && std::isfinite(p->centre[1]) &&
                          std::isfinite(p->centre[2]) && value_ok(p->radius, true) &&
                          value_ok(p->friction, false) && value_ok(p->spring, true) &&
                          value_ok(p->damping, false);
        if (!good) {
            talc_log_printf("Bad sphere %d in shape file %.900s\n", i, name);
            free(s);
            stream_close(in);
            return nullptr;
        }
        // A sphere centred at (3, 4, 0) with radius 1 reaches 5 + 1 = 6 from the body origin; the
        // largest such reach is kept.
        bound = std::fmax(bound, std::sqrt(vec3_dot(p->centre, p->centre)) + p->radius);
    }
    s->bounding_radius = bound;
    stream_close(in);
    return s;
}

const Shape* shape_load(const char* name)
{
    if (!shape_cache.data && !talc_array_init(&shape_cache, sizeof(const Shape*)))
        mem_fatal();
    // The lookup compares names exactly as requested, so two spellings of one path give two
    // entries.
    const Shape* const* cached = talc_array_items<const Shape*>(&shape_cache);
    for (int i = 0; i < shape_cache.count; ++i)
        if (strcmp(cached[i]->name, name) == 0)
            return cached[i];
    Shape* s = shape_read(name);
    if (!s)
        return nullptr;
    const Shape* entry = s;
    // A shape the cache cannot hold is still handed out; a later call reads it again.
    talc_array_append(&shape_cache, &entry);
    return s;
}

Shape* shape_instance(const char* name)
{
    const Shape* src = shape_load(name);
    if (!src)
        return nullptr;
    const size_t bytes = shape_bytes(src->sphere_count, strlen(src->name));
    Shape* s = static_cast<Shape*>(mem_alloc_or_die(bytes));
    memcpy(s, src, bytes);
    // After the memcpy the pointers still lead into the cached block; without this step, changes
    // to the copy's spheres would alter the shared shape.
    shape_fix_pointers(s, src->sphere_count);
    s->template_shape = src;
    return s;
}

const char* shape_get_name(const Shape* shape)
{
    return shape->name;
}

float shape_get_radius(const Shape* shape)
{
    return shape->bounding_radius;
}
