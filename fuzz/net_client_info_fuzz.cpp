// A client-info text from a race server, split into a rider's peer tables as the client
// does for every rider info and own info it takes.
#include "fuzz/support/fuzz_support.h"
#include "game/net_client.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts run to the end of the datagram; a NUL inside ends them early, as in the game.
    std::string text(reinterpret_cast<const char*>(data), size);
    net_parse_client_info(int(size % MAX_RIDERS), text.c_str());
    return 0;
}
