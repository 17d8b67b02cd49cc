// bench_engine: throughput of the engine's own building blocks, each measured against a
// peer in the same run where one exists. One section per figure, in order.
#include "engine/ripemd160.h"

#include <nettle/ripemd160.h>
// nettle maps the plain names onto its own by macros; ours keep the plain names.
#undef ripemd160_init
#undef ripemd160_update
#undef ripemd160_digest

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best of several runs, so a stray interruption does not count against either side.
template <class F> double best_seconds(int runs, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = seconds_now();
        f();
        const double t = seconds_now() - t0;
        if (t < best)
            best = t;
    }
    return best;
}

volatile uint8_t sink; // keeps the digests alive

} // namespace

int main()
{
    // ---- RIPEMD-160: ours against nettle's on the same 64 MiB ----------------------
    {
        const size_t size = size_t(64) << 20;
        std::vector<uint8_t> data(size);
        uint32_t x = 12345;
        for (size_t i = 0; i < size; ++i) {
            x = x * 1664525u + 1013904223u;
            data[i] = uint8_t(x >> 24);
        }
        const int runs = 5;
        const double ours = best_seconds(runs, [&] {
            Ripemd160State st;
            ripemd160_init(&st);
            ripemd160_update(&st, data.data(), size);
            ripemd160_final(&st);
            sink = st.digest[0];
        });
        const double peer = best_seconds(runs, [&] {
            ripemd160_ctx ctx;
            uint8_t digest[RIPEMD160_DIGEST_BYTES];
            nettle_ripemd160_init(&ctx);
            nettle_ripemd160_update(&ctx, size, data.data());
            nettle_ripemd160_digest(&ctx, RIPEMD160_DIGEST_BYTES, digest);
            sink = digest[0];
        });
        const double mb = double(size) / 1e6;
        printf("ripemd160: %.1f MB/s\n", mb / ours);
        printf("ripemd160.ratio: %.3f\n", peer / ours);
    }
    return 0;
}
