// The bike, rider and start-gate models: all in models.saf as a release ships them, but
// for a few plain files (one of them a detail variant of an archived model) so that both
// ways of finding a model, and of finding its variants, are used.
#include "tools/common/hv_mesh.h"
#include "tools/common/saf_writer.h"
#include "tools/common/sample_models.h"
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <cstring>

namespace {
const char* const plain_files[] = { "startgate.hv", "rider_head.hv", "rear_wheel_lod5.hv" };

bool is_plain(const std::string& name)
{
    for (const char* p : plain_files)
        if (name == p)
            return true;
    return false;
}

int write_file(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
        return 0;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok &= fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return ok;
}
} // namespace

int mkdata_models(const std::string& out)
{
    std::vector<SampleModelFile> files = sample_models_shared();
    for (const char* bike : sample_model_bikes)
        for (SampleModelFile& f : sample_models_bike(bike))
            files.push_back(std::move(f));
    std::vector<SafMember> members;
    for (const SampleModelFile& f : files) {
        std::string text = hv_text(f.model, f.model.bones ? "rider" : "bones");
        if (is_plain(f.name)) {
            if (!write_file(out + "/" + f.name, text))
                return 0;
        } else {
            members.push_back({ f.name, std::move(text) });
        }
    }
    return saf_write(out + "/models.saf", members);
}
