// test_env.h: every test process runs in its own temporary folders. Before any test,
// HOME, XDG_DATA_HOME, QB_HOME and TALC_LOGFILE point inside a fresh folder under /tmp,
// and TALC_OPTIONS holds "[errorbox:no]" so no message box can wait for a click.
#pragma once
#include <string>

const std::string& test_env_root();        // the process's temporary folder
std::string test_env_user_folder();        // $XDG_DATA_HOME/Rutmoor (not created)
std::string test_env_game_folder();        // $QB_HOME (created)
std::string test_env_log_path();           // $TALC_LOGFILE
std::string test_env_source_dir();         // the source tree, for fixtures
std::string test_env_build_dir();          // the build tree, for tools such as mkdata

// A fresh empty folder inside the root, named after tag.
std::string test_env_make_folder(const std::string& tag);
std::string test_env_read_file(const std::string& path); // whole file, "" when absent
void test_env_write_file(const std::string& path, const std::string& bytes);
