/*
 * Checks data_name_is_safe against a table of names, each paired with the exact result it must
 * return.
 */
#include <gtest/gtest.h>

#include "engine/data_name.h"

TEST(DataName, OnlyPlainNamesInsideTheDataFoldersPass)
{
    // Dots inside a name pass, as in "@a.b.c", but a ".." step fails even after a folder; a bare
    // prefix, empty or null name fails too.
    struct Case { const char* name; int safe; } cases[] = {
        { "@startgate.hv", 1 },
        { "@millbrook/bale.shp", 1 },
        { "models/bike.hv", 1 },
        { "@a.b.c", 1 },
        { "!@sky-n.ppm", 1 },   // the texture loader's full-detail mark
        { "!/etc/passwd", 0 },  // the loader strips the mark and would open the path
        { "!@/etc/passwd", 0 },
        { "!", 0 },
        { "@../secret.shp", 0 },
        { "@millbrook/../../x", 0 },
        { "..", 0 },
        { "/etc/passwd", 0 },
        { "@/etc/passwd", 0 },
        { "@c:/x.png", 0 },
        { "@dir\\file.png", 0 },
        { "@", 0 },
        { "", 0 },
        { nullptr, 0 },
    };
    // All cases share this line, so the name identifies which failed.
    for (const Case& c : cases)
        EXPECT_EQ(data_name_is_safe(c.name), c.safe) << (c.name ? c.name : "null");
}
