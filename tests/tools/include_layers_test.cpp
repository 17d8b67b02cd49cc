// The layers of the source tree, lowest first, and the one rule between them: a file
// includes only its own layer and those below. tools/, bench/ and fuzz/ sit above all,
// tests/ may include anything, and the top of the program may include any folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Folder (relative to the source tree) and its rank; a higher rank may include a lower one.
const std::map<std::string, int> LAYERS = {
    { "platform/host", 0 }, { "engine", 1 }, { "platform", 2 }, { "terrain", 3 },
    { "sim", 4 },           { "game", 5 },   { "frontend", 6 }, { "editor", 7 },
    { "tools", 8 },         { "bench", 8 },  { "fuzz", 8 },
};

// The top of the program: start-up, shut-down and the frame loop wire every layer together.
const char* const TOP_OF_PROGRAM[] = { "game/main.cpp" };

// Only the substitute for the system interfaces sees the window, audio and socket headers.
const char* const HOST_ONLY_HEADERS[] = { "SDL", "EGL/", "X11/", "sys/socket.h", "netinet/",
                                          "arpa/", "netdb.h" };

// The layer a path belongs to: the longest folder prefix in LAYERS; "" for none.
std::string layer_of(const std::string& path)
{
    std::string best;
    for (const auto& [folder, rank] : LAYERS)
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size())
            best = folder;
    return best;
}

struct Include {
    std::string file; // relative to the source tree
    int line;
    std::string name; // as written between the quotes or brackets
    bool quoted;
};

std::vector<Include> read_includes(const fs::path& root, const std::string& file)
{
    std::vector<Include> out;
    std::ifstream in(root / file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        size_t i = text.find_first_not_of(" \t");
        if (i == std::string::npos || text[i] != '#')
            continue;
        i = text.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || text.compare(i, 7, "include") != 0)
            continue;
        i = text.find_first_of("\"<", i + 7);
        if (i == std::string::npos)
            continue;
        const char close = text[i] == '"' ? '"' : '>';
        const size_t end = text.find(close, i + 1);
        if (end != std::string::npos)
            out.push_back({ file, line, text.substr(i + 1, end - i - 1), close == '"' });
    }
    return out;
}

// Every error in the tree, one line each: "file:line: includes name (why)".
std::vector<std::string> layer_errors(const fs::path& root)
{
    std::vector<std::string> errors;
    for (const auto& [folder, rank] : LAYERS) {
        if (!fs::exists(root / folder))
            continue;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            const std::string file = folder + "/" + entry.path().filename().string();
            bool top = false;
            for (const char* t : TOP_OF_PROGRAM)
                top = top || file == t;
            for (const Include& inc : read_includes(root, file)) {
                const std::string where = inc.file + ":" + std::to_string(inc.line) + ": includes " +
                                          inc.name;
                if (!inc.quoted) {
                    for (const char* h : HOST_ONLY_HEADERS)
                        if (folder != "platform/host" && rank < 8 && inc.name.rfind(h, 0) == 0)
                            errors.push_back(where + " (only platform/host may)");
                    continue;
                }
                const std::string target = layer_of(inc.name);
                if (target.empty()) // a file of tests/ or a name from outside the tree
                    continue;
                if (!top && LAYERS.at(target) > rank)
                    errors.push_back(where + " (" + folder + " sits below " + target + ")");
            }
        }
    }
    return errors;
}

} // namespace

TEST(IncludeLayers, NoArrowRunsUp)
{
    const fs::path root = test_env_source_dir();
    ASSERT_TRUE(fs::exists(root / "engine")) << root;
    std::string report;
    for (const std::string& e : layer_errors(root))
        report += e + "\n";
    EXPECT_EQ(report, "");
}

TEST(IncludeLayers, TheCheckSeesAWrongArrow)
{
    // A small tree of its own: one upward include, one allowed, one from the top of the
    // program, one system header that only platform/host may use.
    const fs::path root = test_env_make_folder("layers");
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("sim/bike.h", "#pragma once\n");
    write("terrain/ground.h", "#pragma once\n");
    write("terrain/ground.cpp", "#include \"terrain/ground.h\"\n\n  #  include \"sim/bike.h\"\n");
    write("sim/bike.cpp", "#include \"terrain/ground.h\"\n#include <SDL.h>\n");
    write("game/main.cpp", "#include \"editor/editor.h\"\n");
    write("editor/editor.h", "#pragma once\n");
    const std::vector<std::string> want = {
        "sim/bike.cpp:2: includes SDL.h (only platform/host may)",
        "terrain/ground.cpp:3: includes sim/bike.h (terrain sits below sim)",
    };
    EXPECT_EQ(layer_errors(root), want);
}
