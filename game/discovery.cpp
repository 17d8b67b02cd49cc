/*
 * Builds the lists the menus offer and numbers and saves screenshots. Demos come from the file
 * listing and video modes from the platform's list; each rebuild replaces the arrays of the one
 * before, while the strings collected are interned. Screenshot numbers continue from the largest
 * one found in the file listing.
 */
#include "game/discovery.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gl.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/png_io.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "game/settings.h"
#include "platform/talc_window.h"

const char** demo_paths = nullptr;
const char** demo_names = nullptr;
int demo_count = 0;
MenuPage demo_menu_rows = {};
VideoMode* video_modes = nullptr;
int video_mode_current = 0;
int screenshot_next = 0;

namespace {

const char** video_mode_names = nullptr;

// A fresh list of count entries in place of the old one.
template <typename T> T* renew(T* old, int count)
{
    // Nothing is carried over from the old array, and pointers still held to it are dead after
    // this. A count of 0 still allocates one element.
    free(old);
    return static_cast<T*>(mem_alloc_or_die(sizeof(T) * (count ? count : 1)));
}

} // namespace

const char* demo_display_name(const char* path)
{
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    // Searches for the dot after the last slash, so one in a folder name is ignored, and cuts at
    // the last: "demos/a.b.qbdemo" shows as "a.b".
    const char* dot = strrchr(base, '.');
    return string_intern(std::string(base, dot ? dot - base : strlen(base)).c_str());
}

int demo_list_discover()
{
    std::vector<const char*> found;
    for (const char* const* f = vfs_list_files(); f && *f; f++)
        if (strncmp(*f, "demos/", 6) == 0 && string_ends_with(*f, ".qbdemo"))
            found.push_back(*f);
    demo_count = (int)found.size();
    demo_paths = renew(demo_paths, demo_count);
    demo_names = renew(demo_names, demo_count);
    for (int i = 0; i < demo_count; i++) {
        demo_paths[i] = string_intern(found[i]);
        demo_names[i] = demo_display_name(found[i]);
        if (debug_level)
            talc_log_printf("%s -> %s\n", demo_paths[i], demo_names[i]);
    }
    demo_menu_rows.page = 0;
    // Shows the first page; rows past the end of the list get a null label.
    for (int r = 0; r < MENU_PAGE_ROWS; r++)
        demo_menu_rows.rows[r] = SettingButton{ r < demo_count ? demo_names[r] : nullptr, { -1, -1, -1, -1 } };
    return demo_count;
}

int video_modes_build(const TalcDisplayMode* list)
{
    // Starts at 2 for the two fixed entries. The counting loop and the filling loop below must use
    // the same test, or the arrays are overrun.
    int n = 2;
    // The first mode sets the colour depth and others are dropped: 1920x1080 and 1280x720 at 32
    // bits plus 1280x720 at 16 give n = 4.
    const int bits = list && (list[0].width || list[0].height) ? list[0].bits : 0;
    if (list)
        for (const TalcDisplayMode* m = list; m->width || m->height || m->bits; m++)
            n += m->bits == bits;
    video_modes = renew(video_modes, n);
    video_mode_names = renew(video_mode_names, n);
    video_modes[0] = video_modes[1] = VideoMode{ 0, 0 };
    video_mode_names[0] = "Default Fullscreen";
    video_mode_names[1] = "Windowed";
    int i = 2;
    if (list)
        for (const TalcDisplayMode* m = list; m->width || m->height || m->bits; m++) {
            if (m->bits != bits)
                continue;
            char name[32];
            snprintf(name, sizeof name, "%dx%d", m->width, m->height);
            video_modes[i] = VideoMode{ m->width, m->height };
            video_mode_names[i++] = string_intern(name);
        }
    // The old name array was freed above, so the setting must be pointed at the new one on every
    // rebuild.
    settings.video_mode.names = video_mode_names;
    settings.video_mode.count = n;
    if (settings.video_mode.index >= n)
        settings.video_mode.index = 0;
    return n;
}

int screenshot_take_number()
{
    // Zero means the files have not been scanned yet; later calls just count up. With
    // "screenshot007.png" as the largest, the first number given is 8.
    if (screenshot_next == 0) {
        int largest = 0;
        for (const char* const* f = vfs_list_files(); f && *f; f++) {
            const char* p = *f;
            if (strncmp(p, "screenshot", 10) != 0 || !isdigit((unsigned char)p[10]))
                continue;
            const long v = strtol(p + 10, nullptr, 10);
            // The upper limit keeps the value, and the one after it, within an int.
            if (v > largest && v < 1000000000)
                largest = (int)v;
        }
        screenshot_next = largest + 1;
    }
    return screenshot_next++;
}

int screenshot_save()
{
    const int w = screen_width, h = screen_height;
    if (w <= 0 || h <= 0)
        return 0;
    uint8_t* pixels = static_cast<uint8_t*>(malloc((size_t)w * h * 3));
    if (!pixels)
        return 0;
    // The default alignment of 4 would pad rows and overrun the buffer: at 1366 pixels a row is
    // 4098 bytes, padded to 4100.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the frame just drawn, so this has to run before the buffers are swapped; the back
    // buffer is undefined afterwards.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    // The number is used up even if the write fails.
    const int number = screenshot_take_number();
    char name[64];
    snprintf(name, sizeof name, "@screenshot%03d.png", number);
    const int ok = png_io_write_rgb(name, pixels, w, h);
    free(pixels);
    if (ok)
        msg_postf("Saved \"%s\"", name + 1);
    return ok;
}
