// bench_engine: throughput of the engine's own building blocks, each measured against a
// peer in the same run where one exists. One section per figure, in order.
#include "bench/support/bench_support.h"
#include "engine/ripemd160.h"
#include "engine/stream.h"
#include "engine/vfs.h"
#include "engine/vfs_internal.h"
#include "tools/common/saf_writer.h"

#include <nettle/ripemd160.h>
#include <zlib.h>
// nettle maps the plain names onto its own by macros; ours keep the plain names.
#undef ripemd160_init
#undef ripemd160_update
#undef ripemd160_digest

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

volatile uint8_t sink; // keeps the digests alive

} // namespace

// The sections run one after another and share only the temporary folder root, which the index and
// gzip sections fill and the last lines remove. A wrong name or byte count is reported on stderr,
// but the exit status stays 0.
int main()
{
    // ---- RIPEMD-160: ours against nettle's on the same 64 MiB ----------------------
    {
        const size_t size = size_t(64) << 20;
        std::vector<uint8_t> data(size);
        uint32_t x = 12345;
        // The low bits of such a generator repeat after a short cycle, so each byte comes from the
        // top eight.
        for (size_t i = 0; i < size; ++i) {
            x = x * 1664525u + 1013904223u;
            data[i] = uint8_t(x >> 24);
        }
        auto run_ours = [&] {
            Ripemd160State st;
            ripemd160_init(&st);
            ripemd160_update(&st, data.data(), size);
            ripemd160_final(&st);
            sink = st.digest[0];
        };
        auto run_peer = [&] {
            ripemd160_ctx ctx;
            uint8_t digest[RIPEMD160_DIGEST_BYTES];
            nettle_ripemd160_init(&ctx);
            nettle_ripemd160_update(&ctx, size, data.data());
            nettle_ripemd160_digest(&ctx, RIPEMD160_DIGEST_BYTES, digest);
            sink = digest[0];
        };
        // Alternating runs, best of each: a busy moment on the machine then hits both
        // sides alike instead of deciding the ratio.
        double ours, peer;
        bench_best_of_alternating(5, run_ours, run_peer, &ours, &peer);
        // Decimal megabytes: 64 MiB count as 67.1 MB. The ratio divides the peer's time by ours,
        // so 0.3 s against 0.2 s gives 1.5, and above 1 ours is faster.
        const double mb = double(size) / 1e6;
        printf("ripemd160: %.1f MB/s\n", mb / ours);
        printf("ripemd160.ratio: %.3f\n", peer / ours);
    }

    // ---- file index: 5,000 files and 10 archives of 500 members each ----------------
    char root_pattern[] = "/tmp/rutmoor-bench-XXXXXX";
    // mkdtemp fills in the X's in place, which is why the pattern is a writable array. If it
    // fails, the fixed name is used and create_directories below makes it.
    const std::string root = mkdtemp(root_pattern) ? root_pattern : "/tmp/rutmoor-bench";
    {
        namespace fs = std::filesystem;
        const std::string game = root + "/game";
        for (int d = 0; d < 50; ++d) {
            const std::string dir = game + "/tracks/t" + std::to_string(d);
            fs::create_directories(dir);
            for (int i = 0; i < 100; ++i) {
                FILE* f = fopen((dir + "/file" + std::to_string(i)).c_str(), "wb");
                if (f) {
                    fputs("x", f);
                    fclose(f);
                }
            }
        }
        // The archive number is part of each member's path, as in packed/a3/m17, so no name occurs
        // in two archives.
        for (int a = 0; a < 10; ++a) {
            std::vector<SafMember> members;
            for (int i = 0; i < 500; ++i)
                members.push_back({ "packed/a" + std::to_string(a) + "/m" + std::to_string(i), "member" });
            saf_write(game + "/pack" + std::to_string(a) + ".saf", members);
        }
        // The final 1 replaces a value inherited from the environment. Nothing here creates the
        // xdg folder, so it adds no names to the total expected below.
        setenv("QB_HOME", game.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
        int names = 0;
        double t = 1e30;
        for (int run = 0; run < 5; ++run) {
            const double t0 = bench_seconds();
            // The reset is inside the timed stretch and makes every run start afresh; without it,
            // later runs could be handed a list that is already built.
            vfs_reset();
            const char* const* list = vfs_list_files();
            names = 0;
            while (list && list[names])
                ++names;
            t = std::min(t, bench_seconds() - t0);
        }
        // The total is 5,000 loose files, the 10 archives as files themselves, and their 5,000
        // members.
        if (names != 5000 + 10 + 5000)
            fprintf(stderr, "index_build: expected 10010 names, got %d\n", names);
        printf("index_build: %.1f ms\n", t * 1000);
        vfs_reset();
    }

    // ---- gzip reading: ours against zlib's gzread on the same 32 MiB ----------------
    {
        const std::string path = root + "/big";
        const size_t size = size_t(32) << 20;
        std::string text;
        text.reserve(size + 64);
        uint32_t x = 99;
        // The longest piece, "gate 16383 berm" with its newline, has 16 bytes. The text therefore
        // overshoots by 15 at most, which the 64 spare bytes hold without a reallocation, and
        // resize cuts it to the exact size.
        while (text.size() < size) {
            x = x * 1103515245u + 12345u;
            text += "gate " + std::to_string(x >> 18) + (x & 0x100 ? " berm\n" : " jump ");
        }
        text.resize(size);
        gzFile out = gzopen((path + ".gz").c_str(), "wb6");
        gzwrite(out, text.data(), unsigned(text.size()));
        gzclose(out);
        std::vector<char> buf(16384);
        size_t ours_bytes = 0, peer_bytes = 0;
        // Alternating runs, best of each, as above.
        double ours = 1e30, peer = 1e30;
        for (int run = 0; run < 5; ++run) {
            double t0 = bench_seconds();
            // Only big.gz is on disk, yet the plain name is opened; the byte count checked below
            // shows whether the stream found and unpacked it. Opening and closing are timed on
            // both sides, and both read through the same 16 KiB buffer.
            Stream* s = stream_open(path.c_str(), "rb");
            ours_bytes = 0;
            // A failed open skips the loop and leaves the count at 0, which the check after the
            // runs reports.
            for (int n; s && (n = stream_read(s, buf.data(), int(buf.size()))) > 0;)
                ours_bytes += size_t(n);
            stream_close(s);
            ours = std::min(ours, bench_seconds() - t0);
            t0 = bench_seconds();
            gzFile in = gzopen((path + ".gz").c_str(), "rb");
            peer_bytes = 0;
            for (int n; in && (n = gzread(in, buf.data(), unsigned(buf.size()))) > 0;)
                peer_bytes += size_t(n);
            gzclose(in);
            peer = std::min(peer, bench_seconds() - t0);
        }
        // Both counts restart in each run, so this checks the last one.
        if (ours_bytes != size || peer_bytes != size)
            fprintf(stderr, "gzip_read: read %zu and %zu of %zu bytes\n", ours_bytes, peer_bytes, size);
        // The rate counts unpacked bytes, not those of the compressed file.
        printf("gzip_read: %.1f MB/s\n", double(size) / 1e6 / ours);
        printf("gzip_read.ratio: %.3f\n", peer / ours);
    }
    std::error_code ignored;
    // With an error_code, remove_all reports failure there instead of throwing, so a failed
    // clean-up does not end the program abnormally.
    std::filesystem::remove_all(root, ignored);
    return 0;
}
