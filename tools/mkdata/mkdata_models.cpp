// The bike, rider and start-gate models with their textures (tools/common/sample_models.h).
#include "tools/common/sample_models.h"
#include "tools/mkdata/mkdata.h"

int mkdata_models(const std::string& out)
{
    return sample_models_write(out);
}
