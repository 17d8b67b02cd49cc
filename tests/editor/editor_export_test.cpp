#include <gtest/gtest.h>

#include <string>

#include "editor/editor_export.h"
#include "engine/stream.h"
#include "support/test_env.h"

TEST(PovIdentifier, FileNamesBecomeIdentifiers)
{
    struct Case { const char* name; const char* identifier; } cases[] = {
        { "@models/3d-tree.hv", "_3d_tree" },  // from the last '/', which becomes '_'
        { "@gate.hv", "gate" },
        { "@3tree.hv", "_3tree" },             // a leading digit gets a '_' before it
        { "@banner", "banner" },               // no '.': to the end
        { "@a.b/c.d/e-f.g.ppm", "_e_f_g" },    // the last '/' and the last '.' after it
        { "@signs/9x.png", "_9x" },            // a digit after the '/': the '/' is the '_'
        { "plain name.hv", "plain_name" },     // no '@' to drop
        { "@@twice.hv", "_twice" },            // only one '@' is dropped
        { "@.hidden", "" },
        { "", "" },
    };
    const std::string path = test_env_make_folder("identifiers") + "/out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream* s = stream_open(path.c_str(), "wb");
        ASSERT_NE(s, nullptr);
        pov_write_identifier(s, c.name);
        ASSERT_EQ(stream_close(s), 1);
        EXPECT_EQ(test_env_read_file(path), c.identifier);
    }
}
