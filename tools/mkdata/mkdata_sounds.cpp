// The engine-sound descriptions (tools/common/sample_sounds.h).
#include "tools/common/sample_sounds.h"
#include "tools/mkdata/mkdata.h"

int mkdata_sounds(const std::string& out)
{
    return sample_sounds_write(out);
}
