// A .saf archive in a data folder: its header is read when the file index is built, then
// every member the index lists is read to the end through the stream layer.
#include "engine/stream.h"
#include "engine/vfs.h"
#include "engine/vfs_internal.h"
#include "fuzz/support/fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write("fuzz.saf", data, size);
    vfs_reset();
    const GrowArray* index = vfs_file_index();
    for (int i = 0; index && i < index->count; ++i) {
        const VfsEntry& e = static_cast<const VfsEntry*>(index->data)[i];
        if (e.offset == 0 && e.folder < vfs_data_folder_count())
            continue; // the archive itself
        Stream* s = stream_open((std::string("@") + e.name).c_str(), "rb");
        char buffer[4096];
        while (s && stream_read(s, buffer, sizeof buffer) > 0) {
        }
        stream_close(s);
    }
    return 0;
}
