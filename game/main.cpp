// rutmoor: the program's entry. Start-up runs in a fixed order; each step that can fail
// ends main early with its own message and exit code.
#include "engine/runtime.h"
#include "engine/talc_base.h"
#include "engine/vfs.h"
#include "game/options.h"

int main(int argc, char** argv)
{
    // The data check comes first: it creates the user's folder and opens the log there.
    // Missing data is a failed start, so the exit code says so.
    if (!vfs_check_game_data()) {
        talc_error_box("Problem starting Rutmoor", "Can't find game data\n");
        return 1;
    }

    options_derive_from_settings();
    MainOptions options;
    options_defaults(&options);
    int rc = options_read(argc, argv, &options);
    if (rc != OPTIONS_CONTINUE)
        return rc;
    if (options.open_home) {
        vfs_open_user_folder();
        return 0;
    }
    return 0;
}
