// The eye, the drawing target and the picture shared by rmtool's render commands.
#include "tools/rmtool/rmtool.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/gl.h"
#include "engine/png_io.h"

// Turns command-line words into an eye and a picture size, and saves the drawn picture as a PNG. A
// render command calls the view parser before it draws and the writer once drawing is done. The
// number parser accepts only a whole word holding a finite value, so "12x", "", "nan" and "inf"
// fail and leave the output untouched.
int rmtool_parse_number(const char* text, double* out)
{
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (end == text || *end || !std::isfinite(v))
        return 0;
    *out = v;
    return 1;
}

// The argument count is checked first, so count must be at least 8: argv[1] to argv[7] are read as
// X Y Z YAW PITCH W H. The view is written only once every check has passed.
int rmtool_parse_view(const char* usage, int argc, char** argv, int count, RmtoolView* view)
{
    if (argc != count) {
        fprintf(stderr, "usage: rmtool %s\n", usage);
        return 0;
    }
    double v[7];
    for (int i = 0; i < 7; ++i)
        if (!rmtool_parse_number(argv[1 + i], &v[i])) {
            fprintf(stderr, "rmtool: bad number '%s'\n", argv[1 + i]);
            return 0;
        }
    const int width = (int)v[5], height = (int)v[6];
    // Comparing with the truncated values rejects fractions: 640.5 becomes 640 and differs.
    if (v[5] != width || v[6] != height || width < 1 || height < 1 || width > 8192 || height > 8192) {
        fprintf(stderr, "rmtool: the picture must be 1 to 8192 pixels a side\n");
        return 0;
    }
    view->width = width;
    view->height = height;
    // Yaw 0 looks along -z, positive yaw turns toward +x, negative pitch looks down.
    const double yaw = v[3], pitch = v[4];
    // Angles go straight to sin and cos, so they are radians. Yaw 0 and pitch 0 give forward (0,
    // 0, -1), right (1, 0, 0) and up (0, 1, 0).
    const float forward[3] = { (float)(std::sin(yaw) * std::cos(pitch)), (float)std::sin(pitch),
                               (float)(-std::cos(yaw) * std::cos(pitch)) };
    const float right[3] = { (float)std::cos(yaw), 0.0f, (float)std::sin(yaw) };
    const float back[3] = { -forward[0], -forward[1], -forward[2] };
    const float up[3] = { back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                          back[0] * right[1] - back[1] * right[0] };
    for (int i = 0; i < 3; ++i) {
        view->eye[i] = (float)v[i];
        // Right, up and back are the columns; callers get forward by negating entries 2, 5 and 8.
        view->view[i * 3 + 0] = right[i];
        view->view[i * 3 + 1] = up[i];
        view->view[i * 3 + 2] = back[i];
    }
    return 1;
}

int rmtool_write_picture(const char* path, int width, int height)
{
    std::vector<unsigned char> pixels((size_t)width * (size_t)height * 3);
    // Rows are packed tightly to match the buffer. With GL's default alignment of 4, a row 5
    // pixels wide would take 16 bytes instead of 15 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (!png_io_write_rgb(path, pixels.data(), width, height)) {
        fprintf(stderr, "rmtool: can't write '%s'\n", path);
        return 0;
    }
    return 1;
}
