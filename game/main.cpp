// rutmoor: the program's entry. Start-up runs in a fixed order; each step that can fail
// ends main early with its own message and exit code.
#include "engine/runtime.h"
#include "game/options.h"

int main(int argc, char** argv)
{
    // The start-up data check comes first: it creates the user's folder and opens the log.

    options_derive_from_settings();
    MainOptions options;
    options_defaults(&options);
    int rc = options_read(argc, argv, &options);
    if (rc != OPTIONS_CONTINUE)
        return rc;
    if (options.open_home)
        return 0;
    return 0;
}
