/*
 * Runs shell command lines through popen and gathers exit code, output and error text into one
 * ToolRun. Standard output comes through the pipe, while standard error goes to a numbered file
 * under the test root.
 */
#include "support/run_tool.h"

#include "support/test_env.h"

#include <cstdio>
#include <sys/wait.h>

std::string test_program(const std::string& name)
{
    if (name == "rutmoor")
        return test_env_build_dir() + "/rutmoor";
    return test_env_build_dir() + "/tools/" + name;
}

ToolRun test_run(const std::string& command)
{
    static int serial = 0;
    std::string err_path = test_env_root();
    err_path.append("/run-").append(std::to_string(++serial)).append(".err");
    // Appended piece by piece: GCC 12's optimiser warns falsely on chained operator+ here.
    std::string line = command;
    line.append(" 2>'").append(err_path).append("'");
    ToolRun r{ -1, "", "" };
    FILE* p = popen(line.c_str(), "r");
    if (!p)
        return r;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(p);
    // WEXITSTATUS means something only after a normal exit.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose has waited for the child, so its error text is complete.
    r.err = test_env_read_file(err_path);
    std::remove(err_path.c_str());
    return r;
}

ToolRun test_tool(const std::string& name, const std::string& args)
{
    std::string line = "'";
    line.append(test_program(name)).append("' ").append(args);
    return test_run(line);
}
