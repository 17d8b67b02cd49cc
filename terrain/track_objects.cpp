/*
 * Holds the billboards, statues, sky, fog and lens flares of a track, reading them from text files
 * and writing the first two kinds back. track_objects_init empties the lists and starts a memo of
 * texture searches; statues can then come from the start gates and from statues_load, which ends
 * the memo. Adding an object looks up the ground height, so the terrain must be loaded first.
 * Names are kept beside the loaded ids so that an object whose texture failed can still be saved.
 * The save functions skip entries before first_file_billboard and first_file_statue.
 */
#include "terrain/track_objects.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/data_name.h"
#include "engine/gl.h"
#include "engine/model.h"
#include "engine/msg.h"
#include "engine/ripemd160.h"
#include "engine/save_file.h"
#include "engine/shape.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/texture.h"
#include "terrain/scene_lighting.h"
#include "terrain/sim_orient.h"
#include "terrain/terrain.h"
#include "terrain/track_objects_internal.h"

GrowArray billboards = {};
// Grows by two ints for each billboard, so its size must be kept in step with billboards.
GrowArray billboard_order = {};
int first_file_billboard = 0;
GrowArray statues = {};
int first_file_statue = 0;

unsigned sky_textures[SKY_TEXTURES] = {};
unsigned sky_env_texture = 0;
float fog_density = 0.0f;
float fog_color[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
GrowArray lens_flares = {};

namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first of the replacements for the part of name from its last cut character on.
unsigned first_variant(const char* name, char cut, const char* const* replacements, int count)
{
    if (!name)
        return 0;
    // This points into name and marks the tail to replace: for "fence.png" cut at '.', the tail is
    // ".png", and the replacement "_norm.seq" gives "fence_norm.seq".
    const char* from = strrchr(name, cut);
    if (!from)
        return 0;
    // Order is preference: the first variant that loads wins and the others are not tried.
    for (int i = 0; i < count; ++i)
        if (unsigned tid = statues_load_variant_texture(name, from, replacements[i]))
            return tid;
    return 0;
}

// Companion searches already made while this track's statues were added: a track repeats
// a few texture and model pairs many times, and every miss is a walk over the data folders.
// Only a load uses it (from track_objects_init to the end of statues_load): afterwards a
// remembered id would skip texture_load, which also marks the texture as still in use.
std::unordered_map<std::string, unsigned> companion_memo;
bool companion_memo_on = false;

// Clearing as well as switching off keeps remembered ids from reaching a later load.
void companion_memo_stop()
{
    companion_memo.clear();
    companion_memo_on = false;
}

unsigned companion_search(const char* texture, const char* model, const char* kind);

// The normal or specular companion of a statue's texture, else of its model.
unsigned companion_texture(const char* texture, const char* model, const char* kind)
{
    if (!companion_memo_on)
        return companion_search(texture, model, kind);
    // The line feeds separate the parts, so that different splits of the same letters do not share
    // a key. A null name counts as an empty one.
    const std::string key = std::string(kind) + '\n' + (texture ? texture : "") + '\n' + (model ? model : "");
    const auto found = companion_memo.find(key);
    if (found != companion_memo.end())
        return found->second;
    const unsigned tid = companion_search(texture, model, kind);
    // A result of 0 is stored too, which is what spares the repeated searches for companions that
    // do not exist.
    companion_memo[key] = tid;
    return tid;
}

// Tries variants of the texture name first and of the model name only when those give nothing. A
// repeating texture keeps its mark: with kind "_norm", "bark-repeat.png" leads to
// "bark_norm-repeat.seq", then .png, then .ppm. The model fallback uses the plain names only.
// Returns 0 when nothing loads.
unsigned companion_search(const char* texture, const char* model, const char* kind)
{
    const std::string k = kind;
    const std::string repeat[3] = { k + "-repeat.seq", k + "-repeat.png", k + "-repeat.ppm" };
    const std::string plain[3] = { k + ".seq", k + ".png", k + ".ppm" };
    const char* repeat_names[3] = { repeat[0].c_str(), repeat[1].c_str(), repeat[2].c_str() };
    const char* plain_names[3] = { plain[0].c_str(), plain[1].c_str(), plain[2].c_str() };
    unsigned tid = 0;
    if (texture) {
        // The repeat case cuts at the last '-' rather than the '.', so that the whole "-repeat"
        // ending is replaced and the kind lands before it.
        const bool r = string_ends_with(texture, "-repeat.png") || string_ends_with(texture, "-repeat.ppm") ||
                       string_ends_with(texture, "-repeat.seq");
        tid = r ? first_variant(texture, '-', repeat_names, 3) : first_variant(texture, '.', plain_names, 3);
    }
    if (!tid && model)
        tid = first_variant(model, '.', plain_names, 3);
    return tid;
}

// Derives height and orientation from the ground under x and z, so it must run again after the
// statue moves or the terrain changes. y_offset is kept apart from y, and it is the offset that
// gets saved.
void place_statue(Statue* s)
{
    s->y = terrain_height_at(terrain, s->x, s->z) + s->y_offset;
    sim_orient_on_terrain(terrain, s->orientation, s->x, s->z, s->angle);
}

// " [ %f %f %f ] " into v when all three read and are finite; v keeps its values otherwise.
void read_vector(const char* arg, float v[3])
{
    // Read into a temporary because sscanf may fill one or two numbers before it fails.
    float t[3];
    if (sscanf(arg, " [ %f %f %f ] ", &t[0], &t[1], &t[2]) == 3 && track_all_finite(t, 3))
        memcpy(v, t, sizeof t);
}

// The texture's name, or the name as read when the texture failed to load; null for an
// object that never had one (it is not saved).
const char* saved_texture_name(unsigned texture, const char* as_read)
{
    const char* name = texture ? texture_name(texture) : nullptr;
    return name ? name : as_read;
}

// Starts an empty flare whose unused elements are white and of size 1. lighting_load calls it
// before the first flare and again after each one is stored, so elements do not carry over.
void flare_begin(LensFlare* f)
{
    memset(f, 0, sizeof *f);
    f->kind = LENS_FLARE_VECTOR;
    for (int i = 0; i < FLARE_ELEMENTS; ++i) {
        f->colors[i][0] = f->colors[i][1] = f->colors[i][2] = 1.0f;
        f->sizes[i] = 1.0f;
    }
}

} // namespace

void track_objects_init()
{
    // Must come before the memo is switched on, because freeing also switches it off.
    track_objects_free(); // lists left by a failed load
    companion_memo.clear();
    companion_memo_on = true;
    talc_array_init(&billboards, sizeof(Billboard));
    talc_array_init(&billboard_order, sizeof(int));
    talc_array_init(&statues, sizeof(Statue));
    first_file_billboard = 0;
    first_file_statue = 0;
}

// Appends a billboard standing y_offset above the ground and returns its index, or -1 when an
// array cannot grow. The texture name may carry a colour prefix: "#ff8000#tree.png" sets the tint
// to 255, 128, 0 and loads "tree.png". A name without a valid prefix is used whole with a white
// tint.
int billboards_add(float x, float y_offset, float z, float size, float aspect, const char* texture)
{
    Billboard b;
    memset(&b, 0, sizeof b);
    b.x = x;
    b.z = z;
    b.size = size;
    b.y_offset = y_offset;
    b.aspect = aspect;
    b.tint[0] = b.tint[1] = b.tint[2] = b.tint[3] = 255;
    const char* name = texture;
    // The length test comes first so that name[7] is inside the string.
    if (name && strlen(name) > 7 && name[0] == '#' && name[7] == '#') {
        bool hex = true;
        // Checked digit by digit because %x alone would also take a sign or a "0x" prefix.
        for (int i = 1; i < 7; ++i)
            hex = hex && is_hex(name[i]);
        unsigned rgb = 0;
        if (hex && sscanf(name, "#%x#", &rgb) == 1) {
            b.tint[0] = (uint8_t)(rgb >> 16);
            b.tint[1] = (uint8_t)(rgb >> 8);
            b.tint[2] = (uint8_t)rgb;
            // Skips both '#' signs and the six digits, so the stored name has no prefix;
            // billboards_save rebuilds it from the tint.
            name += 8;
        }
    }
    if (name) {
        b.texture = texture_load_checked(name);
        b.texture_name = string_intern(name);
    }
    b.y = terrain_height_at(terrain, x, z) + y_offset;
    // The order slots go in before the billboard, so a billboard is not added without room for its
    // two entries.
    const int zeros[2] = { 0, 0 };
    if (!talc_array_append(&billboard_order, &zeros[0]) || !talc_array_append(&billboard_order, &zeros[1]))
        return -1;
    if (!talc_array_append(&billboards, &b))
        return -1;
    return billboards.count - 1;
}

void billboards_load(const char* path)
{
    Stream* s = stream_open(path, "rb");
    if (!s)
        return;
    float v[5]; // x, y, z, size, aspect
    // The width in the format below must not exceed TRACK_OBJECT_NAME_MAX, since the extra byte is
    // for the terminator.
    char name[TRACK_OBJECT_NAME_MAX + 1];
    // A number beyond float range reads as infinity: that entry is refused, and the reading
    // goes on with the next one (stored, it would be saved as text that reads back as
    // nothing, and every later entry would be lost with it).
    for (int entry = 1; stream_scanf(s, "[ %f %f %f ] %f %f %1023s ", &v[0], &v[1], &v[2], &v[3],
                                     &v[4], name) == 6; ++entry) {
        if (!track_all_finite(v, 5)) {
            talc_log_printf("%.900s: billboard %d has a number out of range, skipped\n", path, entry);
            continue;
        }
        billboards_add(v[0], v[1], v[2], v[3], v[4], name);
    }
    stream_close(s);
}

unsigned statues_load_variant_texture(const char* name, const char* suffix, const char* replacement)
{
    // The new string belongs to this function and is released once the load has used it; null
    // means no name could be made, and gives 0.
    char* other = string_replace_suffix(name, suffix, replacement);
    if (!other)
        return 0;
    const unsigned tid = texture_load(other);
    free(other);
    return tid;
}

// Loads what the names refer to, places the statue on the ground and returns its index, or -1 when
// the array cannot grow. The given names are interned as they stand for saving, while loading uses
// only the names that data_name_checked returns. A failed texture or model does not refuse the
// statue.
int statues_add(float x, float y_offset, float z, float angle, const char* model,
                const char* texture, const char* shape)
{
    Statue s;
    memset(&s, 0, sizeof s);
    s.x = x;
    s.z = z;
    s.y_offset = y_offset;
    s.angle = angle;
    // From the threshold up, angle carries a size instead of a heading: face_size is 2 to the
    // power of angle. Below it, 0 marks an ordinary statue.
    s.face_size = angle >= STATUE_FACE_EYE_ANGLE ? std::exp2(angle) : 0.0f;
    s.model_name = model ? string_intern(model) : nullptr;
    s.texture_name = texture ? string_intern(texture) : nullptr;
    s.shape_name = shape ? string_intern(shape) : nullptr;
    const char* safe_texture = texture ? data_name_checked(texture) : nullptr;
    const char* safe_model = model ? data_name_checked(model) : nullptr;
    const char* safe_shape = shape ? data_name_checked(shape) : nullptr;
    s.texture = safe_texture ? texture_load(safe_texture) : 0;
    // With shaders on, the normal map needs a second texture unit and the specular map a third, so
    // with two units only the normal map is searched for.
    if (!(gl_shaders_enabled && gl_texture_units < 2))
        s.normal_map = companion_texture(safe_texture, safe_model, "_norm");
    if (!(gl_shaders_enabled && gl_texture_units < 3))
        s.specular_map = companion_texture(safe_texture, safe_model, "_spec");
    s.model = safe_model ? model_load(safe_model) : nullptr;
    if (shape) {
        // The instance belongs to this statue alone: it is freed here if the append fails, else by
        // track_objects_free.
        s.shape = safe_shape ? shape_instance(safe_shape) : nullptr;
        if (!s.shape)
            msg_postf("Warning: missing shape file %.900s", shape);
    }
    place_statue(&s);
    if (!talc_array_append(&statues, &s)) {
        free(s.shape);
        return -1;
    }
    return statues.count - 1;
}

void statues_load(const char* path, Ripemd160State* digest)
{
    // Hashing comes before the open, so the digest is fed even if the statues cannot then be read.
    if (digest)
        track_hash_file(digest, path);
    Stream* s = stream_open(path, "rb");
    if (!s) {
        // The memo must end on this path too, or statues added later would use remembered ids.
        companion_memo_stop();
        return;
    }
    float v[4]; // x, y, z, angle
    char model[TRACK_OBJECT_NAME_MAX + 1], texture[TRACK_OBJECT_NAME_MAX + 1],
        shape[TRACK_OBJECT_NAME_MAX + 1];
    // As with billboards: an entry with a number out of range is refused, the rest load.
    for (int entry = 1; stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &v[0], &v[1], &v[2],
                                     &v[3], model, texture, shape) == 7; ++entry) {
        if (!track_all_finite(v, 4)) {
            talc_log_printf("%.900s: statue %d has a number out of range, skipped\n", path, entry);
            continue;
        }
        // The word "null" stands for no shape, so it causes no missing-file warning; statues_save
        // writes the same word.
        statues_add(v[0], v[1], v[2], v[3], model, texture, strcmp(shape, "null") == 0 ? nullptr : shape);
    }
    stream_close(s);
    // The memo serves one load (flaps and file); statues added later search afresh.
    companion_memo_stop();
}

// Give it an index that statues_add returned, not its -1.
void statues_place_on_terrain(int statue)
{
    place_statue(statue_at(statue));
}

int billboards_save()
{
    SaveFile save;
    if (!track_save_open(&save, "billboards"))
        return 0;
    int ok = 1;
    for (int i = first_file_billboard; i < billboards.count && ok; ++i) {
        const Billboard* b = billboard_at(i);
        const char* name = saved_texture_name(b->texture, b->texture_name);
        // An object with neither a loaded texture nor a name is left out without failing the save.
        if (!name)
            continue;
        ok = stream_printf(save.stream, "[%f %f %f] %f %f ", b->x, b->y_offset, b->z, b->size,
                           b->aspect) > 0;
        // A white tint needs no prefix, since that is the default on reading. Otherwise 255, 128,
        // 0 is written as "#ff8000#" before the name. The fourth tint byte has no place in the
        // file.
        if (b->tint[0] == 255 && b->tint[1] == 255 && b->tint[2] == 255)
            ok = ok && stream_printf(save.stream, "%s\n", name) > 0;
        else
            ok = ok && stream_printf(save.stream, "#%02x%02x%02x#%s\n", b->tint[0], b->tint[1],
                                     b->tint[2], name) > 0;
    }
    return track_save_finish(&save, ok, "billboards");
}

int statues_save()
{
    SaveFile save;
    if (!track_save_open(&save, "statues"))
        return 0;
    int ok = 1;
    for (int i = first_file_statue; i < statues.count && ok; ++i) {
        const Statue* s = statue_at(i);
        const char* texture = saved_texture_name(s->texture, s->texture_name);
        if (!texture)
            continue;
        // The loaded object's own name is preferred; the name as read serves when loading failed,
        // so saving does not lose the reference.
        const char* model = s->model ? model_name(s->model) : s->model_name;
        const char* shape = s->shape ? shape_get_name(s->shape) : s->shape_name;
        ok = stream_printf(save.stream, "[%f %f %f] %f %s %s %s\n", s->x, s->y_offset, s->z,
                           s->angle, model ? model : "NULL", texture, shape ? shape : "null") > 0;
    }
    return track_save_finish(&save, ok, "statues");
}

// Resets the lights, sky and flares, then applies the file one line at a time, each line being a
// key and its argument. Afterwards the sun vector is made unit length, sky textures still at 0 get
// defaults, and the fog goes to OpenGL, so a context must be current.
void lighting_load(const char* path)
{
    talc_array_free(&lens_flares);
    talc_array_init(&lens_flares, sizeof(LensFlare));
    scene_lighting_reset();
    memset(sky_textures, 0, sizeof sky_textures);
    sky_env_texture = 0;
    fog_density = 0.0f;
    // Gathers elements across lines: flare_element lines fill it, and a flare_point or
    // flare_vector line gives the position and stores it. Elements after the last position line
    // are therefore dropped.
    LensFlare flare;
    flare_begin(&flare);

    Stream* s = stream_open(path, "rb");
    if (!s)
        return;
    char line[1024];
    while (stream_gets(s, line, sizeof line)) {
        // A carriage return ends the line as a line feed does.
        line[strcspn(line, "\r\n")] = '\0';
        char* key = line + strspn(line, " \t");
        if (!*key)
            continue;
        char* arg = key + strcspn(key, " \t");
        // Copied before the line is cut into key and argument, so the error message can show all
        // of it.
        const std::string whole = key;
        // Overwrites the blank after the key with a terminator: "fog  [ 1 1 1 ] 0.01" becomes
        // "fog" and "[ 1 1 1 ] 0.01". A key with no argument leaves arg at an empty string.
        if (*arg) {
            *arg++ = '\0';
            arg += strspn(arg, " \t");
        }
        for (char* end = arg + strlen(arg); end > arg && (end[-1] == ' ' || end[-1] == '\t');)
            *--end = '\0';
        const char* sky_keys[SKY_TEXTURES] = { "sky_n", "sky_e", "sky_s", "sky_w", "sky_u" };
        bool known = true;
        // Stays -1 unless the key is one of the five sky sides, and then indexes sky_textures in
        // the same order as sky_keys and the defaults below.
        int sky = -1;
        for (int i = 0; i < SKY_TEXTURES; ++i)
            if (strcmp(key, sky_keys[i]) == 0)
                sky = i;
        if (strcmp(key, "sun_vector") == 0)
            read_vector(arg, scene_lighting.sun_vector);
        else if (strcmp(key, "sun_color") == 0)
            read_vector(arg, scene_lighting.sun_color);
        else if (strcmp(key, "ambient") == 0)
            read_vector(arg, scene_lighting.ambient);
        else if (strcmp(key, "global_ambient") == 0)
            read_vector(arg, scene_lighting.global_ambient);
        else if (sky >= 0)
            sky_textures[sky] = texture_load_checked(arg);
        else if (strcmp(key, "sky_env") == 0)
            sky_env_texture = texture_load_checked(arg);
        else if (strcmp(key, "flare_element") == 0) {
            float a = 0, b = 0, r = 0, g = 0, bl = 0, size = 0;
            char name[TRACK_OBJECT_NAME_MAX + 1];
            const bool read =
                sscanf(arg, " [ %f %f ] [ %f %f %f ] %f %1023s", &a, &b, &r, &g, &bl, &size, name) == 7;
            const float numbers[6] = { a, b, r, g, bl, size };
            // Malformed elements, and those beyond FLARE_ELEMENTS, are ignored without ending the
            // file.
            if (read && track_all_finite(numbers, 6) &&
                flare.element_count < FLARE_ELEMENTS) {
                const int e = flare.element_count++;
                flare.offsets[e][0] = a;
                flare.offsets[e][1] = b;
                flare.colors[e][0] = r;
                flare.colors[e][1] = g;
                flare.colors[e][2] = bl;
                flare.sizes[e] = size;
                flare.textures[e] = texture_load_checked(name);
            }
        } else if (strcmp(key, "flare_point") == 0 || strcmp(key, "flare_vector") == 0) {
            // If the vector does not read, the position keeps the zeros from flare_begin and the
            // flare is still stored.
            read_vector(arg, flare.position);
            flare.kind = strcmp(key, "flare_point") == 0 ? LENS_FLARE_POINT : LENS_FLARE_VECTOR;
            talc_array_append(&lens_flares, &flare);
            flare_begin(&flare);
        } else if (strcmp(key, "fog") == 0) {
            float c[4];
            // Colour and density are taken together or not at all, so a bad line keeps the earlier
            // fog.
            if (sscanf(arg, " [ %f %f %f ] %f ", &c[0], &c[1], &c[2], &c[3]) == 4 && track_all_finite(c, 4)) {
                memcpy(fog_color, c, 3 * sizeof(float));
                fog_density = c[3];
            }
        } else
            known = false;
        // An unknown key stops the reading, but what was read before it stays and the steps after
        // the loop still run.
        if (!known) {
            msg_postf("Error reading lighting: Unknown identifier '%.950s'\n", whole.c_str());
            break;
        }
    }
    stream_close(s);

    float* v = scene_lighting.sun_vector;
    // A vector of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The length is tested for
    // finiteness because squaring large finite components can overflow.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f && std::isfinite(length)) {
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    } else {
        // No usable direction: the default sun, (1, 1, 1) made unit.
        v[0] = v[1] = v[2] = 1.0f / std::sqrt(3.0f);
    }

    const char* defaults[SKY_TEXTURES] = { "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm",
                                           "@sky-u.ppm" };
    // A texture that failed to load is 0 just like one the file did not name, so both get the
    // default.
    for (int i = 0; i < SKY_TEXTURES; ++i)
        if (!sky_textures[i])
            sky_textures[i] = texture_load(defaults[i]);
    if (!sky_env_texture)
        sky_env_texture = texture_load("@sky-env.ppm");
    // In this mode a density of 0 gives no fog at any distance.
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, fog_density);
    glFogfv(GL_FOG_COLOR, fog_color);
}

void track_objects_free()
{
    companion_memo_stop();
    // The shape instances must go before the statue array, which holds the only pointers to them
    // kept here. Models and textures are not released here.
    for (int i = 0; i < statues.count; ++i)
        free(statue_at(i)->shape);
    talc_array_free(&lens_flares);
    talc_array_free(&statues);
    talc_array_free(&billboards);
    talc_array_free(&billboard_order);
    first_file_billboard = 0;
    first_file_statue = 0;
}
