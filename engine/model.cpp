// The model cache, detail variants, OpenGL upload and drawing.
#include "engine/model.h"

#include "engine/gl.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Starts at 0, a stamp model_purge spares: a model loaded before the first raise stays cached
// unless a later model_load restamps it.
int model_generation = 0;
int model_stat_vertices = 0;
int model_stat_triangles = 0;

float lod_bias = 0.0f;
float lod_scale = 1.0f;

void model_detail_reset()
{
    lod_bias = 0.0f;
    lod_scale = 1.0f;
}

namespace {
GrowArray model_cache; // Model* of first parts, in load order
bool cache_ready = false;

Model* cached(int i) { return *talc_array_at<Model*>(&model_cache, i); }

// Tangents travel as a three-component texture coordinate of unit 1. Both entry points are
// required because draw_arrays uses one when vertex arrays are off and the other when they are on.
bool use_tangents()
{
    return gl_shaders_enabled && gl_texture_units > 1 && gl_entry_points.glClientActiveTextureARB
        && gl_entry_points.glMultiTexCoord3fvARB;
}

// Reads the first vertex_count entries, which for a weighted part are the skinned values. It
// serves both list compilation and direct drawing.
void draw_arrays(const Model* m)
{
    const bool tangents = use_tangents();
    if (no_vertex_arrays) {
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < m->triangle_count * 3; i++) {
            size_t v = size_t(m->triangles[i]);
            if (tangents)
                gl_entry_points.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, m->tangents + v * 3);
            glNormal3fv(m->normals + v * 3);
            glTexCoord2fv(m->texcoords + v * 2);
            // Comes last because it emits the vertex with the attributes current at that moment.
            glVertex3fv(m->positions + v * 3);
        }
        glEnd();
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m->positions);
    glNormalPointer(GL_FLOAT, 0, m->normals);
    glTexCoordPointer(2, GL_FLOAT, 0, m->texcoords);
    if (tangents) {
        gl_entry_points.glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
        gl_entry_points.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDrawElements(GL_TRIANGLES, m->triangle_count * 3, GL_UNSIGNED_INT, m->triangles);
    // The client unit decides which coordinate array a disable acts on. Without the return to unit
    // 0, the next disable would hit unit 1 again and leave the ordinary coordinates on.
    if (tangents) {
        gl_entry_points.glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_entry_points.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_part(const Model* m)
{
    if (m->display_list)
        glCallList(m->display_list);
    else
        draw_arrays(m);
}

// Rigid parts become display lists, except environment-mapped ones drawn without shaders,
// whose texture coordinates are recomputed for every view.
void upload(Model* first)
{
    for (Model* m = first; m; m = m->next) {
        // A list keeps the vertex data of the moment it is compiled, so parts whose arrays are
        // rewritten later, by skinning or by model_compute_env_texcoords, keep display_list 0.
        if (m->weight_count != 0 || (!gl_shaders_enabled && m->shininess == -1.0f))
            continue;
        m->display_list = glGenLists(1);
        if (!m->display_list)
            continue; // no context (tools) or out of lists: drawn from the arrays
        glNewList(m->display_list, GL_COMPILE);
        draw_arrays(m);
        glEndList();
    }
}

void free_chain(Model* m)
{
    while (m) {
        Model* next = m->next;
        if (m->display_list)
            glDeleteLists(m->display_list, 1);
        // One free releases the record and its arrays, since allocate_part puts them in a single
        // block.
        free(m);
        m = next;
    }
}

Model* read_uploaded(const char* name)
{
    Model* m = model_read(name);
    if (m)
        upload(m);
    return m;
}

// Inserts every data file named <base>_lod<x>... as a variant drawn from 2^x feet.
void add_detail_levels(Model* model, const char* name)
{
    // Steps over the leading '@', which model_load has checked. "@bike.hv" gives length 4, so
    // "bike_lod5.hv" is a candidate.
    const char* base = name + 1;
    const char* dot = strrchr(base, '.');
    size_t length = dot ? size_t(dot - base) : strlen(base);
    const char* const* files = vfs_list_files();
    if (!files)
        return;
    for (; *files; files++) {
        const char* f = *files;
        // The second comparison may read at f + length only because the first proved that f is at
        // least that long.
        if (strncmp(f, base, length) != 0 || strncmp(f + length, "_lod", 4) != 0)
            continue;
        const char* number = f + length + 4;
        if (!(*number >= '0' && *number <= '9') && *number != '-' && *number != '+' && *number != '.')
            continue; // strtod would also take blanks, "inf" and hexadecimal
        char* after = nullptr;
        double x = strtod(number, &after);
        // "_lod5" gives 32 feet and "_lod-1" half a foot.
        float distance = float(std::pow(2.0, x));
        if (after == number || !std::isfinite(distance))
            continue;
        size_t n = strlen(f);
        // The ending is dropped from the name to open: "bike_lod5.hv.gz" has 15 characters, n
        // becomes 12, and 14 bytes hold '@', the name and the zero.
        if (n >= 3 && strcmp(f + n - 3, ".gz") == 0)
            n -= 3;
        char* variant_name = static_cast<char*>(mem_alloc_or_die(n + 2));
        variant_name[0] = '@';
        memcpy(variant_name + 1, f, n);
        variant_name[n + 1] = 0;
        Model* v = read_uploaded(variant_name);
        free(variant_name);
        if (!v)
            continue;
        v->generation = 0;
        v->lod_distance = distance;
        if (v->radius > model->radius)
            model->radius = v->radius; // the variant drawn may reach farther than the base
        // Keeps the list sorted by rising distance, because model_choose_lod stops at the first
        // variant that is still too far away. With 8 and 32 present, 16 goes between them; an
        // equal distance goes in front of the older entry.
        Model** at = &model->lod_next;
        while (*at && (*at)->lod_distance < distance)
            at = &(*at)->lod_next;
        v->lod_next = *at;
        *at = v;
    }
}

void set_material(const Model* m)
{
    const GLfloat specular[4] = { m->specular[0], m->specular[1], m->specular[2], m->env_intensity };
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    // The fixed-function pipeline refuses exponents above 128 and keeps the old one.
    float shininess = m->shininess < 0.125f ? 0.125f : m->shininess > 128.0f ? 128.0f : m->shininess;
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}
// The common tail of both passes, once the part's colour is set.
void skin_count_and_draw(Model* p, const float* bone_rest, const float* bone_positions,
                         const float* bone_rotations, int bone_count)
{
    // With bone_count 0 the arrays are drawn as they stand. Skinning comes first because it writes
    // the entries that draw_part reads.
    if (bone_count >= 1)
        model_skin_part(p, bone_rest, bone_positions, bone_rotations, bone_count);
    model_stat_vertices += p->vertex_count;
    model_stat_triangles += p->triangle_count;
    draw_part(p);
}
} // namespace

Model* model_read(const char* name)
{
    Stream* s = stream_open(name, "rb");
    if (!s)
        return nullptr;
    size_t size = 0, capacity = 65536;
    char* text = static_cast<char*>(mem_alloc_or_die(capacity));
    for (;;) {
        if (size == capacity) {
            // Tested only when the buffer is full. Doubling from 65536 lands exactly on the limit
            // of 2^28 bytes after 12 steps, so the capacity never passes it.
            if (capacity >= size_t(MODEL_MAX_FILE_BYTES)) {
                talc_log_printf("model %.900s: larger than %d bytes\n", name, int(MODEL_MAX_FILE_BYTES));
                free(text);
                stream_close(s);
                return nullptr;
            }
            capacity *= 2;
            char* bigger = static_cast<char*>(realloc(text, capacity));
            if (!bigger) {
                free(text);
                mem_fatal();
            }
            text = bigger;
        }
        int want = int(capacity - size < (1u << 20) ? capacity - size : (1u << 20));
        int got = stream_read(s, text + size, want);
        // End of data and a read error both end the loop; stream_error tells them apart and has to
        // be asked before the stream is closed.
        if (got <= 0)
            break;
        size += size_t(got);
    }
    // The parts read before the damage load; the damage itself must not pass unnoticed.
    if (stream_error(s))
        talc_log_printf("Model '%.900s': damaged data, kept the parts read\n", name);
    stream_close(s);
    Model* m = model_parse(name, text, size);
    free(text);
    return m;
}

Model* model_load(const char* name)
{
    if (!cache_ready) {
        if (!talc_array_init(&model_cache, sizeof(Model*)))
            mem_fatal();
        cache_ready = true;
    }
    for (int i = 0; i < model_cache.count; i++) {
        Model* m = cached(i);
        if (string_compare_nocase(m->name, name) != 0)
            continue;
        if (strcmp(m->name, name) != 0)
            msg_postf("Warning: case mismatch on '%.900s'", name);
        m->generation = model_generation;
        return m;
    }
    Model* m = read_uploaded(name);
    // A failure is not cached, so the next call with this name tries the file again.
    if (!m)
        return nullptr;
    m->generation = model_generation;
    m->lod_distance = 0;
    m->lod_next = nullptr;
    if (!talc_array_append(&model_cache, &m))
        mem_fatal();
    if (name[0] == '@')
        add_detail_levels(m, name);
    return m;
}

void model_free(Model* model)
{
    while (model) {
        // Read first, because free_chain releases the block that holds it.
        Model* next_variant = model->lod_next;
        free_chain(model);
        model = next_variant;
    }
}

void model_purge()
{
    if (!cache_ready)
        return;
    // Goes downwards so that removing entry i leaves the indices still to be visited unchanged.
    for (int i = model_cache.count - 1; i >= 0; i--) {
        Model* m = cached(i);
        // At generation 3, stamps 0 and 3 stay and stamp 2 goes. Pointers to a deleted model or
        // its variants are then invalid; calling model_load again in each generation keeps a
        // model.
        if (m->generation == 0 || m->generation == model_generation)
            continue;
        if (debug_level)
            msg_postf("deleting model %.900s", m->name);
        model_free(m);
        talc_array_remove(&model_cache, i);
    }
}

const char* model_name(const Model* model) { return model->name; }
int model_has_env_part(const Model* model) { return model->has_env_part; }

void model_draw_lit(Model* model, const float*, const float position[3], const float*,
                    const float* bone_rest, const float* bone_positions,
                    const float* bone_rotations, int bone_count)
{
    for (Model* p = model_choose_lod(model, position); p; p = p->next) {
        // Ends the pass instead of skipping the part, so lit parts have to precede the
        // environment-mapped ones in the chain.
        if (p->shininess == -1.0f)
            break;
        set_material(p);
        skin_count_and_draw(p, bone_rest, bone_positions, bone_rotations, bone_count);
    }
}

void model_draw_env(Model* model, const float eye[3], const float position[3],
                    const float rotation[9], const float* bone_rest,
                    const float* bone_positions, const float* bone_rotations, int bone_count)
{
    for (Model* p = model_choose_lod(model, position); p; p = p->next) {
        if (p->shininess != -1.0f)
            continue;
        // Overwrites the part's texture coordinates for this view. The result shows because upload
        // left such parts without a list.
        if (!gl_shaders_enabled)
            model_compute_env_texcoords(p, eye, position, rotation);
        // The intensity scales the colour and not the alpha: specular 0.5 with intensity 0.5 gives
        // 0.25.
        glColor4f(p->specular[0] * p->env_intensity, p->specular[1] * p->env_intensity,
                  p->specular[2] * p->env_intensity, 1.0f);
        skin_count_and_draw(p, bone_rest, bone_positions, bone_rotations, bone_count);
    }
}

void model_draw_lit_rigid(Model* model, const float eye[3], const float position[3],
                          const float rotation[9])
{
    // Null bone arrays are allowed with a count of 0, since skin_count_and_draw then skips the
    // skinning.
    model_draw_lit(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_env_rigid(Model* model, const float eye[3], const float position[3],
                          const float rotation[9])
{
    model_draw_env(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_wireframe(const Model* part)
{
    // Reads the arrays directly, so a weighted part shows its latest pose; the display list is not
    // used and the statistics are not raised.
    for (int i = 0; i < part->triangle_count; i++) {
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; k++)
            glVertex3fv(part->positions + size_t(part->triangles[i * 3 + k]) * 3);
        glEnd();
    }
}
