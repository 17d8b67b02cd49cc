// rmtool bike NAME: one bike built as race set-up builds it (on a headless GL context, so
// its textures are real), at rest on flat ground in the middle of a 256 ft field, not
// stepped; prints the row used, the mass, the frame's height and its packed rider frame.
#include "tools/rmtool/rmtool.h"

#include <cstdio>

#include "engine/msg.h"
#include "platform/host/host_egl.h"
#include "sim/bike.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

int rmtool_bike(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool bike NAME\n");
        return 1;
    }
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    terrain_fixture_flat_world_open();
    const int first = message_ring.message_next;
    Bike* bike = bike_create(argv[0], 0, "1", nullptr, nullptr, nullptr, nullptr);
    rmtool_print_messages(first); // a fallback row or missing graphics say so
    const float middle = terrain->size / 2;
    bike_translate(bike, middle, 0, middle);
    uint8_t frame[RIDER_FRAME_SIZE];
    bike_pack_frame(bike, frame);
    printf("model: %s\n", bike_get_model_name(bike));
    printf("mass: %g\n", bike->total_mass);
    printf("frame_height: %g\n", (double)dBodyGetPosition(bike_get_frame_body(bike))[1]);
    printf("frame_bytes: ");
    for (uint8_t byte : frame)
        printf("%02x", byte);
    printf("\n");
    bike_destroy(bike);
    terrain_fixture_flat_world_close();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "rmtool: cannot write standard output\n");
        return 1;
    }
    return 0;
}
