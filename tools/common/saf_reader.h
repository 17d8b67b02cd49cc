// saf_reader.h: reads back a .saf archive written by saf_writer, so a later mkdata piece
// can add its members to an archive an earlier piece wrote.
#pragma once
#include <string>
#include <vector>

#include "tools/common/saf_writer.h"

// The members of the archive at path in their order; 0 after a line on stderr when the
// file cannot be read or its header does not match its size.
int saf_read(const std::string& path, std::vector<SafMember>* members);
// Replaces the member of that name, or appends it.
void saf_put(std::vector<SafMember>* members, const std::string& name, const std::string& bytes);
