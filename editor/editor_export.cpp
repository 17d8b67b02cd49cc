#include "editor/editor_export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data_name.h"
#include "engine/mem.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/texture.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

namespace {

// ASCII only, so a name's bytes map the same way in every locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter_or_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A loaded model's name; "" stands in for none so equal names compare without a null.
const char* statue_model_name(const Statue* s)
{
    const char* name = model_name(s->model);
    return name ? name : "";
}

// One mesh2 declaration per distinct model name, in the order each name first appears.
void write_model_declarations(Stream* s)
{
    std::vector<unsigned char> written((size_t(statues.count) + 7) / 8, 0);
    auto flagged = [&](int i) { return (written[size_t(i) >> 3] >> (i & 7)) & 1; };
    for (int i = 0; i < statues.count; ++i) {
        const Statue* statue = statue_at(i);
        if (flagged(i) || !statue->model)
            continue;
        const char* name = statue_model_name(statue);
        for (int j = i + 1; j < statues.count; ++j) {
            const Statue* later = statue_at(j);
            if (later->model && strcmp(statue_model_name(later), name) == 0)
                written[size_t(j) >> 3] |= (unsigned char)(1u << (j & 7));
        }
        stream_puts(s, "#declare ");
        pov_write_identifier(s, name);
        stream_puts(s, " = ");
        model_write_pov_mesh2(statue->model, s);
    }
}

void write_statue_union(Stream* s)
{
    stream_puts(s, "#declare statues = union {\n");
    for (int i = 0; i < statues.count; ++i) {
        const Statue* statue = statue_at(i);
        if (!statue->model)
            continue;
        stream_puts(s, "\tobject {\n\t\t");
        pov_write_identifier(s, statue_model_name(statue));
        stream_puts(s, "\n");
        if (const char* texture = texture_name(statue->texture)) {
            const size_t n = strlen(texture);
            const char* type = n >= 5 && strcmp(texture + n - 4, ".ppm") == 0 ? "ppm" : "png";
            stream_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n",
                          type, texture[0] == '@' ? texture + 1 : texture);
        }
        // The orientation maps model offsets to world offsets (o times v), so its columns are
        // the images of the axes; the scene's matrix lists those images one after the other.
        const float(*o)[3] = statue->orientation;
        stream_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", o[0][0], o[1][0], o[2][0],
                      o[0][1], o[1][1], o[2][1], o[0][2], o[1][2], o[2][2]);
        stream_printf(s, "\t\ttranslate <%f,%f,%f>\n", statue->x, statue->y, statue->z);
        stream_puts(s, "\t}\n");
    }
    stream_puts(s, "}\n");
}

// Every billboard, roost sprites and flaggers' boards included, as a call of the macro
// named after its texture.
void write_billboard_union(Stream* s)
{
    stream_puts(s, "#declare billboards = union {\n");
    for (int i = 0; i < billboards.count; ++i) {
        const Billboard* b = billboard_at(i);
        const char* texture = texture_name(b->texture);
        if (!texture)
            continue;
        stream_puts(s, "object {\n\t");
        pov_write_identifier(s, texture);
        stream_printf(s, "()\n\ttranslate <%f,%f,%f>\n", b->x, b->y, b->z);
        stream_puts(s, "}\n");
    }
    stream_puts(s, "}\n");
}

// The track folder's terrain.png, stretched over the ground's extent and height range.
void write_ground(Stream* s)
{
    stream_puts(s, "#declare ground = ");
    stream_puts(s, "height_field {\n\tpng \"terrain.png\"\n");
    stream_printf(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n", terrain->size,
                  terrain->max_height - terrain->min_height, terrain->size);
    stream_printf(s, "\ttranslate <0,%f,0>\n}\n", terrain->min_height);
}

} // namespace

void pov_write_identifier(Stream* stream, const char* name)
{
    if (!name)
        return;
    if (name[0] == '@')
        ++name;
    if (const char* slash = strrchr(name, '/'))
        name = slash;
    const char* dot = strrchr(name, '.');
    const char* end = dot ? dot : name + strlen(name);
    if (is_digit(name[0]))
        stream_putc(stream, '_');
    for (const char* c = name; c < end; ++c)
        stream_putc(stream, is_letter_or_digit(*c) ? *c : '_');
}

void pov_export_track()
{
    // The track name comes from the command line or the folder list: a name that could
    // leave the data folders is not written to.
    if (!current_track || !data_name_is_safe(current_track))
        return;
    static const char file[] = "/track.pov";
    const size_t size = 1 + strlen(current_track) + sizeof file;
    char* name = static_cast<char*>(mem_alloc_or_die(size));
    snprintf(name, size, "@%s%s", current_track, file);
    Stream* s = stream_open(name, "wb");
    free(name);
    if (!s)
        return;
    if (statues.count > 0) {
        write_model_declarations(s);
        write_statue_union(s);
    }
    write_billboard_union(s);
    write_ground(s);
    stream_close(s);
}
