#include "engine/texture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

// The file index is built once per run, so the data files come first, in a process of their own.
TEST(TextureVariants, ListsPngVariantsByPrefix)
{
    for (const char* name : { "wheels-gold.png", "wheels-gold_norm.png", "wheels-gold_spec.png",
                              "tracks/x/wheels-old.png", "tracks/x/old-wheels-x.png", "wheels-blue.ppm",
                              "rider_body-red.png" })
        test_env_write_file(test_env_game_folder() + "/" + name, "x");
    GrowArray paths{}, names{};
    texture_list_variants(&paths, &names, "wheels-");
    ASSERT_EQ(paths.count, 3);
    ASSERT_EQ(names.count, 3);
    const char** p = static_cast<const char**>(paths.data);
    const char** n = static_cast<const char**>(names.data);
    EXPECT_EQ(p[0], nullptr);
    EXPECT_STREQ(n[0], "default");
    EXPECT_STREQ(p[1], "@tracks/x/wheels-old.png");
    EXPECT_STREQ(n[1], "old");
    EXPECT_STREQ(p[2], "@wheels-gold.png");
    EXPECT_STREQ(n[2], "gold");

    // A second call empties both arrays first.
    texture_list_variants(&paths, &names, "rider_body-");
    ASSERT_EQ(names.count, 2);
    EXPECT_STREQ(static_cast<const char**>(names.data)[1], "red");
    talc_array_free(&paths);
    talc_array_free(&names);
}
