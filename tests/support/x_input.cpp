/*
 * Starts child programs with posix_spawnp, waits for them under a time limit and drives xdotool
 * that way. Both the public spawn call and x_input_run go through spawn, which gives 0 when
 * nothing was started; that value has to be checked before waiting. A started process must be
 * waited for once, since the wait also reaps it.
 */
#include "x_input.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The result points into the strings of texts, so texts must stay alive and unchanged until the
// spawn call has returned.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> p;
    for (std::string& t : texts)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

std::vector<std::string> environment_with(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra)
            if (x.substr(0, x.find('=')) == key)
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    // In "NAME=" the sign is the last character, so find + 1 equals the size and the entry is left
    // out. The loop above has already dropped the inherited value, which leaves NAME unset.
    for (const std::string& x : extra)
        if (x.find('=') + 1 < x.size())
            env.push_back(x);
    return env;
}

int spawn(const std::vector<std::string>& argv, const char* out_path, const char* err_path,
          const std::vector<std::string>& extra_env)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with(extra_env);
    std::vector<char*> a = pointers(args), e = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path ? out_path : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path ? err_path : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? int(pid) : 0;
}

} // namespace

int x_input_spawn(const std::vector<std::string>& argv, const std::string& out_path,
                  const std::string& err_path, const std::vector<std::string>& extra_env)
{
    return spawn(argv, out_path.c_str(), err_path.c_str(), extra_env);
}

int x_input_wait(int pid, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        // WNOHANG turns this into a poll: 0 means the child still runs, its pid means it has ended
        // and status is filled in.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // An interrupted call is tried again; other errors, such as a pid that is no child of this
        // process, end the wait.
        if (r < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // This blocking call reaps the killed child, so no zombie stays behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int x_input_run(const std::vector<std::string>& argv)
{
    int pid = spawn(argv, nullptr, nullptr, {});
    return pid ? x_input_wait(pid, 20000) : -1;
}

int x_input_xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = { "xdotool" };
    argv.insert(argv.end(), args.begin(), args.end());
    return x_input_run(argv) == 0;
}

int x_input_available()
{
    const char* d = getenv("DISPLAY");
    // The cheap tests come first: without a display name xdotool is not started at all.
    return d && *d && x_input_xdotool({ "getmouselocation" });
}

// Programs that open a window also load Mesa and SDL's D-Bus connection, which keep
// one-time allocations for the life of the process (some inside drivers already unloaded
// when the leak check runs, so only their callers can name them). Read by
// LeakSanitizer in sanitizer builds; an unused function otherwise.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n";
}
