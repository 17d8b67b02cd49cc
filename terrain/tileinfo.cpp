// The tile list of a track: "tileinfo" (keyword lines, tiles closed by "addtile") or the
// older "texturelist" (one tile per line).
#include "terrain/tileinfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/msg.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/texture.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"

namespace {

// Turns a track's tile list into the terrain's tile array and then gives each tile a transition
// code. Either parser resets the tile count, reads line by line and appends finished tiles, with
// an interned name beside each material. The keyword parser collects a tile over several lines and
// stores it at "addtile"; the older format stores one per line. Transition codes come from looking
// names up in the finished list, so that step must run after parsing.
const int LINE_SIZE = 1024;
// The floor for speeds given in "friction" and "roll_resist" lines. A slot that no line filled
// stays at speed 0, so a parsed point can't look like an empty one.
const float MIN_SPEED = 9.5367431640625e-7f; // 2^-20 ft/s
// Fade rates are multiplied by this, turning a change per second into a change per step:
// fade_a=-256 becomes -2, the default alpha fade.
const float SIM_STEP = 1.0f / 128.0f;

// Fields not set here, such as the texture and the colour fades, are zero from the value
// initialisation.
RoostType default_roost(int type)
{
    RoostType r{};
    r.type = type;
    r.count = 10.0f;
    r.dig = 1.0f;
    r.slip_threshold = 4.0f;
    r.slow_angle = 1.5707964f;
    r.fast_angle = 0.19634955f;
    r.slow_speed = 0.0f;
    r.fast_speed = 64.0f;
    r.size = 0.25f;
    r.grow = 4.0f;
    r.drag = 0.5f;
    r.vscale = 1.0f;
    r.randomize = 15.0f;
    for (int c = 0; c < 4; ++c)
        r.color[c] = 255;
    r.fade[3] = -2;
    return r;
}

// Gives slot 0 of each curve a usable point and leaves the rest zero. The first point a tile
// supplies overwrites that default, since its counter starts at 0.
void default_material(TileMaterial* m)
{
    memset(m, 0, sizeof *m);
    m->friction[0] = { 1.0f, 1.0f };
    m->roll_resist[0] = { 5.0f, 15.0f, 1.0f };
    for (RoostType& r : m->roost)
        r = default_roost(ROOST_TYPE_NONE);
}

bool is_line_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A number's integer part, low byte kept; values beyond the int range keep nothing.
int low_byte(double v)
{
    // Written as a negated comparison so that NaN is caught too; converting such a value to int
    // would be undefined.
    if (!(std::fabs(v) < 2147483648.0))
        return 0;
    // Wraps instead of clamping: 300 gives 44, and -2 gives 254, which reads as -2 again once cast
    // to int8_t.
    return (int)v & 255;
}

// The tile being collected between two "addtile" lines. The counters are the next free slots in
// the arrays of m.
struct Definition {
    TileMaterial m;
    const char* name;
    int friction_points; // given so far
    int roll_points;
    int roost_kinds;
};

// Runs again after each "addtile", so a tile inherits nothing from the one before it.
void start_definition(Definition* d)
{
    default_material(&d->m);
    d->name = nullptr;
    d->friction_points = 0;
    d->roll_points = 0;
    d->roost_kinds = 0;
}

// Drops tiles beyond MAX_TILES silently, which keeps tile_count within the arrays sized by that
// constant. Only the name's pointer is stored, so callers pass an interned string or null.
void store_tile(Terrain* t, const TileMaterial& m, const char* name)
{
    if (t->tile_count >= MAX_TILES)
        return;
    t->tiles[t->tile_count] = m;
    t->tile_names[t->tile_count] = name;
    ++t->tile_count;
}

// Splits the roost argument into tokens; a double-quoted stretch belongs to one token
// with its blanks, the quotes dropped.
void apply_roost_tokens(RoostType* r, const char* arg)
{
    struct NumberKey { const char* key; const char* warning; };
    // The order matters, because the index chooses the destination: 0 to 11 go through floats, 12
    // to 15 to color, 16 to 19 to fade. Each key ends in '=', so "r=" can't match "randomize=".
    static const NumberKey keys[] = {
        { "count=", "tileinfo warning: bad count\n" },
        { "dig=", "tileinfo warning: bad dig\n" },
        { "slip_threshold=", "tileinfo warning: bad slip_threshold\n" },
        { "slow_angle=", "tileinfo warning: bad slow_angle\n" },
        { "fast_angle=", "tileinfo warning: bad fast_angle\n" },
        { "slow_speed=", "tileinfo warning: bad slow_speed\n" },
        { "fast_speed=", "tileinfo warning: bad fast_speed\n" },
        { "size=", "tileinfo warning: bad size\n" },
        { "grow=", "tileinfo warning: bad grow\n" },
        { "drag=", "tileinfo warning: bad drag\n" },
        { "vscale=", "tileinfo warning: bad vscale\n" },
        { "randomize=", "tileinfo warning: bad randomize\n" },
        { "r=", "tileinfo warning: bad r\n" },
        { "g=", "tileinfo warning: bad g\n" },
        { "b=", "tileinfo warning: bad b\n" },
        { "a=", "tileinfo warning: bad a\n" },
        { "fade_r=", "tileinfo warning: bad fade_r\n" },
        { "fade_g=", "tileinfo warning: bad fade_g\n" },
        { "fade_b=", "tileinfo warning: bad fade_b\n" },
        { "fade_a=", "tileinfo warning: bad fade_a\n" },
    };
    float* floats[] = { &r->count, &r->dig, &r->slip_threshold, &r->slow_angle, &r->fast_angle,
                        &r->slow_speed, &r->fast_speed, &r->size, &r->grow, &r->drag,
                        &r->vscale, &r->randomize };
    const char* p = arg;
    for (;;) {
        // The test of *p must come first: strchr also finds the terminating zero, and the scan
        // would run past the end.
        while (*p && strchr(" \t\r\n\f\b", *p))
            ++p;
        if (!*p)
            break;
        std::string token;
        bool quoted = false;
        // A quote that is never closed takes the rest of the argument into this token.
        for (; *p && (quoted || !strchr(" \t\r\n\f\b", *p)); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                token += *p;
        }
        const char* tk = token.c_str();
        if (strncmp(tk, "texture=", 8) == 0) {
            r->texture = texture_load_checked(tk + 8);
            continue;
        }
        // Only a nonzero value changes the type; "splash=0" leaves it as it is.
        if (strncmp(tk, "splash=", 7) == 0) {
            if (strtod(tk + 7, nullptr) != 0.0)
                r->type = ROOST_TYPE_SPLASH;
            continue;
        }
        int k = 0;
        const int key_count = (int)(sizeof keys / sizeof keys[0]);
        while (k < key_count && strncmp(tk, keys[k].key, strlen(keys[k].key)) != 0)
            ++k;
        if (k == key_count) {
            msg_postf("tileinfo warning: unknown roost parameter '%.40s'\n", tk);
            continue;
        }
        const char* number = tk + strlen(keys[k].key);
        char* end = nullptr;
        double v = strtod(number, &end);
        // A bad number stores 0, not the default. Text after a valid number is ignored, so
        // "count=10x" gives 10.
        if (end == number || !std::isfinite(v)) {
            v = 0.0;
            msg_post(keys[k].warning);
        }
        if (k < 12)
            *floats[k] = (float)v;
        else if (k < 16)
            r->color[k - 12] = (uint8_t)low_byte(v);
        else
            r->fade[k - 16] = (int8_t)(uint8_t)low_byte(v * SIM_STEP);
    }
}

// Exchange sort by ascending speed over the first count points.
template <class Point, class Speed>
void sort_points(Point* points, int count, Speed speed)
{
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (speed(points[j]) < speed(points[i])) {
                const Point swap = points[i];
                points[i] = points[j];
                points[j] = swap;
            }
}

// Blanks at the end stay, so they count as part of a texture name.
void strip_line_end(char* text)
{
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        text[--n] = 0;
}

// The name without a leading '@', from its last '/' on when it has one.
const char* base_name(const char* name)
{
    if (!name)
        return nullptr;
    if (*name == '@')
        ++name;
    const char* slash = strrchr(name, '/');
    return slash ? slash : name;
}

// The added dot forces a whole-word match: "dirt" finds "dirt.png" but not "dirt2.png". The first
// match wins, and tiles without a name are skipped.
int find_tile(const std::string& word, const char* const* names, int count)
{
    const std::string prefix = word + ".";
    for (int i = 0; i < count; ++i)
        if (names[i] && strncmp(names[i], prefix.c_str(), prefix.size()) == 0)
            return i;
    return -1;
}

} // namespace

// Problems in a line are reported and skipped, and the result is 1 regardless. Values collected
// after the last "addtile" are not stored.
int tileinfo_parse(Terrain* t, Stream* s)
{
    t->tile_count = 0;
    Definition d;
    start_definition(&d);
    char line[LINE_SIZE];
    while (stream_gets(s, line, LINE_SIZE)) {
        char* p = line;
        while (is_line_space(*p))
            ++p;
        if (!*p)
            continue;
        char* keyword_end = p;
        while (*keyword_end && !is_line_space(*keyword_end))
            ++keyword_end;
        // Copied before the line end is cut, because for a keyword without an argument arg points
        // at that line end.
        const std::string keyword(p, keyword_end);
        char* arg = keyword_end;
        while (*arg == ' ' || *arg == '\t')
            ++arg;
        strip_line_end(arg);
        if (keyword == "texture") {
            d.m.texture = texture_load_checked(arg);
            d.name = string_intern(arg);
        } else if (keyword == "friction") {
            float c, speed;
            // A rejected line uses up no slot, so a later valid one can still fill it.
            if (d.friction_points >= TERRAIN_FRICTION_POINTS) {
                msg_post("tileinfo warning: too many friction points\n");
            } else if (sscanf(arg, "%f %f", &c, &speed) < 2 || !std::isfinite(c) ||
                       !std::isfinite(speed)) {
                msg_post("tileinfo warning: bad friction parameters\n");
            } else {
                d.m.friction[d.friction_points++] = { std::fmax(c, 0.0f), std::fmax(speed, MIN_SPEED) };
            }
        } else if (keyword == "roll_resist") {
            float a, b, speed;
            if (d.roll_points >= TERRAIN_ROLL_POINTS) {
                msg_post("tileinfo warning: too many roll_resist points\n");
            } else if (sscanf(arg, "%f %f %f", &a, &b, &speed) < 3 || !std::isfinite(a) ||
                       !std::isfinite(b) || !std::isfinite(speed)) {
                msg_post("tileinfo warning: bad roll_resist parameters\n");
            } else {
                d.m.roll_resist[d.roll_points++] = { std::fmax(a, 0.0f), std::fmax(b, 0.0f),
                                                     std::fmax(speed, MIN_SPEED) };
            }
        } else if (keyword == "roost") {
            if (d.roost_kinds >= TERRAIN_ROOST_KINDS) {
                msg_post("tileinfo warning: too many roost types\n");
            } else {
                RoostType* r = &d.m.roost[d.roost_kinds++];
                *r = default_roost(ROOST_TYPE_NORMAL);
                // Set before the tokens are applied, so that a "texture=" token can replace it.
                r->texture = texture_load_checked("@roost.png");
                apply_roost_tokens(r, arg);
            }
        } else if (keyword == "addtile") {
            // Only the filled points are sorted; the zero-speed slots behind them would otherwise
            // move to the front. With none given, the count of 1 leaves the default in place.
            sort_points(d.m.friction, d.friction_points > 0 ? d.friction_points : 1,
                        [](const FrictionPoint& f) { return f.slip_speed; });
            sort_points(d.m.roll_resist, d.roll_points > 0 ? d.roll_points : 1,
                        [](const RollPoint& r) { return r.speed; });
            store_tile(t, d.m, d.name);
            start_definition(&d);
        } else {
            strip_line_end(p);
            msg_postf("tileinfo warning: Unknown identifier '%.950s'\n", p);
        }
    }
    return 1;
}

int tileinfo_parse_texturelist(Terrain* t, Stream* s)
{
    t->tile_count = 0;
    char line[LINE_SIZE];
    while (stream_gets(s, line, LINE_SIZE)) {
        char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')
            ++p;
        if (!*p)
            continue;
        float f = 1.0f, a = 5.0f, b = 15.0f;
        int used = 0;
        const char* name = p;
        // %n isn't counted in the result, so 3 means all numbers were read, and used is where the
        // name starts. "0.8 4 12 dirt.png" gives the three values and "dirt.png"; a plain
        // "dirt.png" fails and is taken whole as the name.
        if (sscanf(p, "%f %f %f %n", &f, &a, &b, &used) == 3 && used > 0) {
            name = p + used;
            if (!std::isfinite(f) || !std::isfinite(a) || !std::isfinite(b)) {
                f = 1.0f;
                a = 5.0f;
                b = 15.0f;
            }
        } else {
            // Needed because a partial match has already written some values: "2 dirt.png" sets f
            // to 2 before failing.
            f = 1.0f;
            a = 5.0f;
            b = 15.0f;
        }
        std::string texture = std::string("@") + name;
        while (!texture.empty() && (texture.back() == '\n' || texture.back() == '\r'))
            texture.pop_back();
        TileMaterial m;
        default_material(&m);
        m.friction[0] = { f, 1.0f };
        m.roll_resist[0] = { a, b, 1.0f };
        m.roost[0] = default_roost(ROOST_TYPE_NORMAL);
        m.roost[0].texture = texture_load_checked("@roost.png");
        m.texture = texture_load_checked(texture.c_str());
        store_tile(t, m, string_intern(texture.c_str()));
    }
    return 1;
}

// Packs first tile, second tile and a four-bit mask as a << 16, b << 8 and the low bits. With dirt
// at 2 and sand at 5, "dirt-sand-0110.png" gives 0x20506. Returns -1 without a dash or when the
// first word names no tile, and -256 when only the second is unknown.
int tileinfo_transition_code(const char* base, const char* const* names, int count)
{
    const char* dash = strchr(base, '-');
    if (!dash)
        return -1;
    const int a = find_tile(std::string(base, dash), names, count);
    if (a < 0)
        return -1;
    const char* rest = dash + 1;
    // An "alt" name followed by a digit puts the first tile in both places: "dirt-alt1.png" with
    // dirt at 2 gives 0x20200.
    if (strncmp(rest, "alt", 3) == 0 && rest[3] >= '0' && rest[3] <= '9')
        return (a << 16) | (a << 8);
    const char* end = strchr(rest, '-');
    const std::string word2 = end ? std::string(rest, end) : std::string(rest);
    const int b = find_tile(word2, names, count);
    if (b < 0)
        return -256;
    if (end) {
        int mask = 0;
        bool digits = true;
        // The first digit becomes the highest bit. A shorter name stops at its terminator, which
        // is no digit, so nothing behind it is read.
        for (int i = 1; i <= 4 && digits; ++i) {
            if (end[i] == '0' || end[i] == '1')
                mask = mask * 2 + (end[i] - '0');
            else
                digits = false;
        }
        if (digits)
            return (a << 16) | (b << 8) | mask;
    }
    return (a << 16) | (b << 8);
}

void tileinfo_compute_transitions(Terrain* t)
{
    // All base names are gathered before any code is computed, so a tile may refer to one listed
    // after it.
    const char* bases[MAX_TILES];
    for (int i = 0; i < t->tile_count; ++i)
        bases[i] = base_name(t->tile_names[i]);
    for (int i = 0; i < t->tile_count; ++i) {
        const int code = bases[i] && *bases[i]
                             ? tileinfo_transition_code(bases[i], bases, t->tile_count)
                             : -1;
        // Only -1 is replaced, by the tile paired with itself: tile 3 gets 0x30300. The -256 of an
        // unknown second tile is stored unchanged.
        t->tiles[i].transition = code == -1 ? (i << 16) | (i << 8) : code;
    }
}
