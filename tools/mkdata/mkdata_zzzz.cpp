// The canonical zzzz.saf: the file the game's start-up check looks for. It never changes.
#include "tools/common/saf_writer.h"
#include "tools/mkdata/mkdata.h"

int mkdata_zzzz(const std::string& out)
{
    return saf_write(out + "/zzzz.saf", saf_zzzz_members());
}
