// The demo reader: the input is a demo file opened for playback as the Playback Race screen
// opens one; its frames are then read tick by tick and the demo seeked back and forth.
#include "engine/runtime.h"
#include "fuzz/support/fuzz_support.h"
#include "game/demo.h"
#include "terrain/track_list.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    fuzz_write("millbrook/terrain.hf", ""); // the track a demo may name
    track_list_discover();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = fuzz_write("demos/fuzz.qbdemo", data, size);
    fuzz_write("demos/fuzz.qbdemo", data, size);
    demo_file_arg = path.c_str();
    race = RaceState{};
    if (demo_open_playback()) {
        for (int i = 0; i < 4; i++)
            demo_play_frames();
        race.sim_tick = 300;
        demo_seek(1.0f, -1);
        demo_seek(1.0f, 1);
        demo_seek(1e9f, 1);
    }
    demo_close_playback();
    demo_file_arg = nullptr;
    return 0;
}
