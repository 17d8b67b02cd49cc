/*
 * Turns folder, rename, desktop and pipe requests into direct POSIX and Linux calls whose outcome
 * comes back as a plain return value. The two folder lookups build a std::string and share one
 * bounded copy into the caller's buffer. The tree walk checks its root, then recurses with one
 * path string and one stack of open folders. Nothing is remembered between calls apart from the
 * process-wide SIGPIPE setting.
 */
#include "platform/host/host_fs.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int copy_out(const std::string& s, char* out, int size)
{
    // The size test comes first because a negative int cast to size_t would become huge and pass.
    // The added 1 is the terminating zero: a 9-character path needs size 10, and with 9 nothing is
    // written.
    if (size <= 0 || s.size() + 1 > size_t(size))
        return 0;
    memcpy(out, s.c_str(), s.size() + 1);
    return 1;
}

struct FolderId { dev_t dev; ino_t ino; };

// path is one shared buffer that each level extends and cuts back to its own length, so the
// pointer given to visit holds good only during that call. open_folders lists just the chain of
// folders above the current entry: a link back to a parent is refused, while a folder linked from
// two places is walked twice.
void walk(std::string& path, std::vector<FolderId>& open_folders, HostFsVisit visit, void* context)
{
    DIR* d = opendir(path.c_str());
    if (!d)
        return;
    const size_t base = path.size();
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        path.resize(base);
        path += '/';
        path += e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            bool looping = false;
            for (const FolderId& f : open_folders)
                looping = looping || (f.dev == st.st_dev && f.ino == st.st_ino);
            if (looping)
                continue;
            open_folders.push_back({ st.st_dev, st.st_ino });
            walk(path, open_folders, visit, context);
            open_folders.pop_back();
        } else {
            visit(path.c_str(), int64_t(st.st_size), context);
        }
    }
    path.resize(base);
    closedir(d);
}

} // namespace

int host_fs_user_folder(char* out, int size)
{
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return copy_out(std::string(xdg) + "/Rutmoor/", out, size);
    const char* home = getenv("HOME");
    if (home && *home)
        return copy_out(std::string(home) + "/.local/share/Rutmoor/", out, size);
    return 0;
}

int host_fs_program_folder(char* out, int size)
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink adds no terminator and cuts a long path silently, so a result that fills the whole
    // buffer counts as failure.
    if (n <= 0 || size_t(n) >= buf.size())
        return 0;
    std::string p(buf.data(), size_t(n));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return 0;
    return copy_out(p.substr(0, slash + 1), out, size);
}

int host_fs_stat(const char* path, int* is_folder, int64_t* size)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    if (is_folder)
        *is_folder = S_ISDIR(st.st_mode) ? 1 : 0;
    if (size)
        *size = int64_t(st.st_size);
    return 1;
}

int host_fs_make_folder(const char* path)
{
    if (mkdir(path, 0755) == 0)
        return 1;
    struct stat st;
    // An existing folder makes mkdir fail as well, so the answer comes from what is there now; a
    // plain file of that name or a missing parent gives 0.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int host_fs_walk(const char* folder, HostFsVisit visit, void* context)
{
    struct stat st;
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::vector<FolderId> open_folders { { st.st_dev, st.st_ino } };
    walk(path, open_folders, visit, context);
    return 1;
}

int host_fs_rename_noreplace(const char* from, const char* to)
{
#ifndef RENAME_NOREPLACE
    const unsigned RENAME_NOREPLACE = 1;
#endif
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // A file system without the flag: a hard link fails on an existing target just the
    // same, so link then unlink keeps the no-replace promise for files.
    if (link(from, to) != 0)
        return 0;
    if (unlink(from) != 0) {
        // The new link is taken back so that the file does not stay under two names. errno is
        // saved because that second unlink may overwrite the reason the caller needs.
        const int saved = errno;
        unlink(to);
        errno = saved;
        return 0;
    }
    return 1;
}

int host_fs_open_in_desktop(const char* path)
{
    char program[] = "xdg-open";
    std::string arg = path;
    char* argv[] = { program, arg.data(), nullptr };
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return 0;
    // Reap the helper in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 1;
}

void host_fs_ignore_broken_pipe()
{
    signal(SIGPIPE, SIG_IGN);
}

long host_fs_widen_pipe(FILE* out, long bytes)
{
    const int fd = fileno(out);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))
        return 0;
    long room = fcntl(fd, F_GETPIPE_SZ);
    if (room < 0)
        return 0;
    if (room >= bytes)
        return room;
    const int wanted = bytes > INT_MAX ? INT_MAX : int(bytes);
    if (fcntl(fd, F_SETPIPE_SZ, wanted) < 0) {
        // Beyond the system's largest size an unprivileged process is refused outright:
        // the largest size is still the most room there is.
        long largest = 0;
        if (FILE* f = fopen("/proc/sys/fs/pipe-max-size", "r")) {
            if (fscanf(f, "%ld", &largest) != 1)
                largest = 0;
            fclose(f);
        }
        // With 65536 bytes of room, a wish for 4194304 and a limit of 1048576, a refused first
        // request is followed by one for 1048576. A limit at or below the present room would gain
        // nothing or shrink the pipe.
        if (largest > room && largest < wanted)
            fcntl(fd, F_SETPIPE_SZ, int(largest));
    }
    room = fcntl(fd, F_GETPIPE_SZ);
    return room < 0 ? 0 : room;
}
