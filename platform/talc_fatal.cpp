/*
 * Passes the audio and window closers to the memory module's hooks.
 */
#include "platform/talc_fatal.h"

#include "engine/mem.h"

void talc_fatal_hooks_install()
{
    static const MemHooks hooks = { talc_audio_close_on_fatal, talc_window_close_on_fatal };
    mem_set_hooks(&hooks);
}
