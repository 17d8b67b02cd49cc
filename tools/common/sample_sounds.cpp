/*
 * Holds the sample pipe descriptions as literal text and writes them out in two ways: the plain
 * set as loose files, the archived set packed into sounds.saf. Both sets are built afresh on each
 * call, so tests can read them without writing anything.
 */
#include "tools/common/sample_sounds.h"

#include "tools/common/image_write.h"

std::vector<SafMember> sample_sounds_plain()
{
    return {
        { "default250f.pipeinfo",
          "# The four-stroke 250's pipe: 5 ft, its echoes spread over 0.92 ft.\n"
          "pipe 5.0 0.918207 -0.85 0 15\n" },
        { "default125.pipeinfo",
          "# The two-stroke 125's expansion chamber: short and bright.\n"
          "pipe 1.75 0.3 -0.75 0 15\n" },
        { "ra250f.pipeinfo",
          "# A longer header pipe, and a short resonator on the top harmonics.\n"
          "pipe 5.4 1.0 -0.7 0 15\n"
          "pipe 2.6 0.5 -0.2 12 15   # overrides 12..15\n" },
        { "rc250f.pipeinfo", "pipe 4.6 0.8 -0.88\n" },
        // The works livery ("ra250f-works-team.png") finds this one by its tag.
        { "ra250f-works.pipeinfo", "# The works bike's titanium system.\npipe 4.8 1.2 -0.9 0 15\n" },
    };
}

std::vector<SafMember> sample_sounds_archived()
{
    return {
        { "ra125.pipeinfo", "# Stock chamber, a little longer than the default.\npipe 1.9 0.35 -0.7 0 15\n" },
        { "rd125.pipeinfo",
          "pipe 1.6 0.25 -0.72 0 13\n"
          "pipe 0.9 0.2 -0.08 14 15\n" },
    };
}

int sample_sounds_write(const std::string& out)
{
    // The first plain file that fails ends the run before the archive is started, and files
    // already written stay in the folder.
    for (const SafMember& f : sample_sounds_plain())
        if (!image_write_file(out + "/" + f.name, f.bytes))
            return 0;
    return saf_write(out + "/sounds.saf", sample_sounds_archived());
}
