// rmtool cat / ls / check: the data folders and archives as the game sees them.
#include "engine/stream.h"
#include "engine/vfs.h"
#include "tools/rmtool/rmtool.h"

#include <cstdio>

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
    bool written = true;
    while ((n = stream_read(s, buf, sizeof buf)) > 0)
        written = written && fwrite(buf, 1, size_t(n), stdout) == size_t(n);
    const bool damaged = stream_error(s);
    stream_close(s);
    if (fflush(stdout) != 0)
        written = false;
    if (damaged) {
        fprintf(stderr, "rmtool: %s is damaged or cut short\n", argv[0]);
        return 1;
    }
    if (!written) {
        fprintf(stderr, "rmtool: cannot write standard output\n");
        return 1;
    }
    return 0;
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
    for (; *names; ++names)
        printf("%s\n", *names);
    return 0;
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
