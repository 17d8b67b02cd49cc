// The graphics of a bike: its models, chosen by the variant tag of the texture paths,
// the textures, their normal and specular maps, and the group fallbacks to the defaults.
#include <cstdio>
#include <cstring>

#include "engine/gl.h"
#include "engine/model.h"
#include "engine/msg.h"
#include "engine/texture.h"
#include "sim/bike.h"
#include "sim/bike_internal.h"

namespace {

// Size of the name buffers, NUL included. A longer name is dropped rather than cut, because a cut
// path could name a different file.
constexpr int VARIANT_NAME_MAX = 1024;

// Texture path with its extension (a last '.' after the last '/') replaced by suffix.
bool replace_extension(char* out, int size, const char* path, const char* suffix)
{
    const char* slash = strrchr(path, '/');
    const char* dot = strrchr(path, '.');
    // A dot counts only after the last slash, so "a.b/skin" with "_norm.png" becomes
    // "a.b/skin_norm.png", not "a_norm.png".
    const size_t stem = (dot && (!slash || dot > slash)) ? (size_t)(dot - path) : strlen(path);
    // snprintf returns the length it wanted to write, so a result equal to size already means a
    // cut name.
    return snprintf(out, size, "%.*s%s", (int)stem, path, suffix) < size;
}

// Tries the three suffixes on texture_path first and then on the default, and returns the first
// texture that loads. Either path may be null.
unsigned find_map(const char* texture_path, const char* default_name, const char* const suffixes[3])
{
    char variant_default[VARIANT_NAME_MAX];
    // The variant name replaces the plain default, whose own map is then not tried. The extension
    // ".foo" never reaches texture_load, since replace_extension strips it: default "@kx.png" with
    // "skins/kx-blue-7.png" gives "@kx-blue.foo", tried as "@kx-blue_norm.seq" and so on.
    if (default_name && bike_variant_name(variant_default, sizeof variant_default, default_name,
                                          texture_path, ".foo"))
        default_name = variant_default;
    const char* bases[2] = { texture_path, default_name };
    char name[VARIANT_NAME_MAX];
    for (const char* base : bases) {
        if (!base)
            continue;
        for (int i = 0; i < 3; ++i)
            if (replace_extension(name, sizeof name, base, suffixes[i]))
                if (unsigned tid = texture_load(name))
                    return tid;
    }
    return 0;
}

// A null path gives 0, which bike_load_graphics treats like a failed load and answers with the
// model's default.
unsigned load_texture(const char* path)
{
    return path ? texture_load(path) : 0;
}

// Runs a second time when the group falls back, overwriting all six pointers. That leaks nothing,
// because the models belong to their cache.
void load_bike_models(Bike* b, const char* path)
{
    const BikeInfo& r = b->info;
    b->frame_model = bike_load_variant_model(r.frame_model, path, 1);
    b->side_plates_model = bike_load_variant_model(r.side_plates_model, path, 1);
    b->upper_fork_model = bike_load_variant_model(r.upper_fork_model, path, 1);
    b->front_plate_model = bike_load_variant_model(r.front_plate_model, path, 1);
    b->lower_fork_model = bike_load_variant_model(r.lower_fork_model, path, 1);
    b->swingarm_model = bike_load_variant_model(r.swingarm_model, path, 1);
}

void load_wheels(Bike* b, const char* path)
{
    b->front_wheel_model = bike_load_variant_model(b->info.front_wheel_model, path, 1);
    b->rear_wheel_model = bike_load_variant_model(b->info.rear_wheel_model, path, 1);
}

void load_rider(Bike* b, const char* path)
{
    // The plate and the first-person body load without a warning and may stay null; only the full
    // rider body decides whether the group falls back.
    b->rider_plate_model = bike_load_variant_model(b->info.rider_plate_model, path, 0);
    b->rider_body_model = bike_load_variant_model(b->info.rider_body_model, path, 1);
    b->rider_body_fp_model = bike_load_variant_model(b->info.rider_body_fp_model, path, 0);
}

} // namespace

// The tag runs from the first dash of the file name up to, but not including, the second. Base
// "@fork.jm" with "skins/kx-blue-7.png" and ".jm" gives "@fork-blue.jm", while "kx-blue.png" has a
// single dash and yields no variant.
int bike_variant_name(char* out, int size, const char* base, const char* texture_path, const char* extension)
{
    if (size > 0)
        out[0] = '\0';
    if (!base || !texture_path)
        return 0;
    const char* base_slash = strrchr(base, '/');
    const char* base_dot = strrchr(base, '.');
    // A dot inside a folder name is no extension, so such a base is refused.
    if (!base_dot || (base_slash && base_slash > base_dot))
        return 0;
    const char* slash = strrchr(texture_path, '/');
    const char* file = slash ? slash + 1 : texture_path;
    const char* first = strchr(file, '-');
    const char* next = first ? strchr(first + 1, '-') : nullptr;
    if (!first || !next)
        return 0;
    const int n = snprintf(out, size, "%.*s%.*s%s", (int)(base_dot - base), base, (int)(next - first), first,
                           extension);
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

// Without a variant the plain model is loaded. With one, the variant is tried under the base's own
// path and then in the texture's folder, but the plain model is not: null tells bike_load_graphics
// that the livery is incomplete. name must not be null.
Model* bike_load_variant_model(const char* name, const char* texture_path, int warn)
{
    char variant[VARIANT_NAME_MAX];
    const char* dot = strrchr(name, '.');
    if (!texture_path || !dot || !bike_variant_name(variant, sizeof variant, name, texture_path, dot)) {
        Model* m = model_load(name);
        if (!m && warn)
            msg_postf("Warning: Can't load %.900s", name);
        return m;
    }
    if (Model* m = model_load(variant))
        return m;
    const char* slash = strrchr(texture_path, '/');
    if (slash) {
        const char* vslash = strrchr(variant, '/');
        // Strips the folder or the leading "@" so that the bare file name can follow the texture's
        // folder: "@fork-blue.jm" with "skins/kx-blue-7.png" becomes "skins/fork-blue.jm".
        const char* file = vslash ? vslash + 1 : (variant[0] == '@' ? variant + 1 : variant);
        char in_folder[VARIANT_NAME_MAX];
        if (snprintf(in_folder, sizeof in_folder, "%.*s%s", (int)(slash + 1 - texture_path), texture_path,
                     file) < (int)sizeof in_folder)
            if (Model* m = model_load(in_folder))
                return m;
        if (warn)
            msg_postf("Warning: Can't load %.450s or %.450s", variant, in_folder);
        return nullptr;
    }
    if (warn)
        msg_postf("Warning: Can't load %.900s", variant);
    return nullptr;
}

unsigned bike_find_normal_map(const char* texture_path, const char* default_name)
{
    // The texture units are counted only with shaders on; a normal map then needs a second unit,
    // and the specular map below a third.
    if (gl_shaders_enabled && gl_texture_units < 2)
        return 0;
    static const char* const suffixes[3] = { "_norm.seq", "_norm.png", "_norm.ppm" };
    return find_map(texture_path, default_name, suffixes);
}

unsigned bike_find_specular_map(const char* texture_path, const char* default_name)
{
    if (gl_shaders_enabled && gl_texture_units < 3)
        return 0;
    static const char* const suffixes[3] = { "_spec.seq", "_spec.png", "_spec.ppm" };
    return find_map(texture_path, default_name, suffixes);
}

// Loads each group from the given paths, replaces incomplete groups, and looks up the maps last.
// b->info must be filled beforehand, as it supplies the model names and defaults.
void bike_load_graphics(Bike* b, const char* rider_path, const char* head_path, const char* bike_path,
                        const char* wheels_path)
{
    const BikeInfo& r = b->info;
    b->bike_texture = load_texture(bike_path);
    b->wheels_texture = load_texture(wheels_path);
    b->rider_texture = load_texture(rider_path);
    b->head_texture = load_texture(head_path);

    load_bike_models(b, bike_path);
    load_wheels(b, wheels_path);
    load_rider(b, rider_path);
    b->head_model = bike_load_variant_model(r.head_model, head_path, 1);

    // Each group falls back to the model's own graphics as a whole, so that a livery never
    // mixes with parts of another.
    if (!b->bike_texture || !b->frame_model) {
        // The parameter itself is overwritten because the map lookups at the end use it; otherwise
        // a rejected livery's normal map could land on the default texture.
        bike_path = r.bike_texture;
        b->bike_texture = texture_load(bike_path);
        load_bike_models(b, bike_path);
    }
    // One missing wheel replaces both, so front and rear keep matching.
    if (!b->wheels_texture || !b->front_wheel_model || !b->rear_wheel_model) {
        wheels_path = r.wheels_texture;
        b->wheels_texture = texture_load(wheels_path);
        load_wheels(b, wheels_path);
    }
    if (!b->rider_texture || !b->rider_body_model) {
        rider_path = r.rider_texture;
        b->rider_texture = texture_load(rider_path);
        load_rider(b, rider_path);
    }
    if (!b->head_texture || !b->head_model) {
        head_path = r.head_texture;
        b->head_texture = texture_load(head_path);
        b->head_model = bike_load_variant_model(r.head_model, head_path, 1);
    }

    b->bike_normal_texture = bike_find_normal_map(bike_path, r.bike_texture);
    b->bike_specular_texture = bike_find_specular_map(bike_path, r.bike_texture);
    b->wheels_normal_texture = bike_find_normal_map(wheels_path, r.wheels_texture);
    b->wheels_specular_texture = bike_find_specular_map(wheels_path, r.wheels_texture);
    b->rider_normal_texture = bike_find_normal_map(rider_path, r.rider_texture);
    b->rider_specular_texture = bike_find_specular_map(rider_path, r.rider_texture);
    b->head_normal_texture = bike_find_normal_map(head_path, r.head_texture);
    b->head_specular_texture = bike_find_specular_map(head_path, r.head_texture);
}
