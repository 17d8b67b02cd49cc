// sample_sounds.h: the engine-sound descriptions (".pipeinfo" files) of the sample data set:
// the two defaults the game falls back to and a few bike models of their own. mkdata writes
// them; the tests reuse them.
#pragma once
#include "tools/common/saf_writer.h"

#include <string>
#include <vector>

// Every file, named as it lies in the data folder.
std::vector<SafMember> sample_sounds_plain();   // default125, default250f, two 250s, the works livery
std::vector<SafMember> sample_sounds_archived(); // two 125s, in sounds.saf

// Writes the plain files and sounds.saf into the folder out; 1, or 0 after a line on stderr.
int sample_sounds_write(const std::string& out);
