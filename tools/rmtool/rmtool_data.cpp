// rmtool cat / ls / check: the data folders and archives as the game sees them.
#include "engine/stream.h"
#include "engine/vfs.h"
#include "tools/rmtool/rmtool.h"

#include <cstdio>

namespace {

// 1 when everything printed so far reached standard output, else 0 after a line on stderr.
int stdout_written()
{
    // Prints data files, their names or the result of the data check to standard output. cat and
    // ls finish through stdout_written, so output lost to a full disk or closed pipe turns into
    // exit code 1. check returns the data check's own result instead. The flush comes first
    // because buffered bytes can fail as late as that, and ferror also catches an error from an
    // earlier write.
    if (fflush(stdout) == 0 && !ferror(stdout))
        return 1;
    fprintf(stderr, "rmtool: cannot write standard output\n");
    return 0;
}

} // namespace

int rmtool_cat(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool cat @NAME\n");
        return 1;
    }
    Stream* s = stream_open(argv[0], "rb");
    if (!s) {
        fprintf(stderr, "rmtool: cannot open %s\n", argv[0]);
        return 1;
    }
    char buf[16384];
    int n;
    // A short write leaves the loop with stdout's error flag set, which stdout_written reports at
    // the end.
    while ((n = stream_read(s, buf, sizeof buf)) > 0)
        if (fwrite(buf, 1, size_t(n), stdout) != size_t(n))
            break;
    // The loop ends the same way at the end of the data and on a read error, so the stream is
    // asked which it was, before it is closed.
    const bool damaged = stream_error(s);
    stream_close(s);
    if (damaged) {
        fprintf(stderr, "rmtool: %s is damaged or cut short\n", argv[0]);
        return 1;
    }
    return stdout_written() ? 0 : 1;
}

int rmtool_ls(int argc, char**)
{
    if (argc != 0) {
        fprintf(stderr, "usage: rmtool ls\n");
        return 1;
    }
    const char* const* names = vfs_list_files();
    if (!names) {
        fprintf(stderr, "rmtool: out of memory listing the data files\n");
        return 1;
    }
    // The list ends with a null pointer; an empty one prints nothing and still succeeds.
    for (; *names; ++names)
        printf("%s\n", *names);
    return stdout_written() ? 0 : 1;
}

int rmtool_check(int argc, char**)
{
    if (argc != 0) {
        fprintf(stderr, "usage: rmtool check\n");
        return 1;
    }
    const int ok = vfs_check_game_data();
    printf("game data: %s\n", ok ? "ok" : "missing");
    return ok ? 0 : 1;
}
