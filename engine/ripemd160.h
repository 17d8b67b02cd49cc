// ripemd160.h: the RIPEMD-160 message digest, fed in pieces. It identifies data: the
// start-up data check, the terrain's height samples, the track hash, the password proof.
// The caller owns the state record; no heap memory is used. (nettle takes the plain
// names as macros, so a file using both includes ours first and calls nettle_*.)
#pragma once
#include <cstddef>
#include <cstdint>

enum { RIPEMD160_DIGEST_BYTES = 20, RIPEMD160_BLOCK_BYTES = 64 };

struct Ripemd160State {
    uint32_t chain[5];
    uint8_t digest[RIPEMD160_DIGEST_BYTES]; // written by ripemd160_final
    uint32_t length_low;                   // message length in bytes, low word
    uint32_t length_high;                  // and high word
    uint8_t buffer[RIPEMD160_BLOCK_BYTES];
    uint32_t buffered;                     // bytes waiting in buffer, 0..63
};

void ripemd160_init(Ripemd160State* state);
void ripemd160_update(Ripemd160State* state, const void* data, size_t length);
// Pads, compresses the last block(s) and writes the 20-byte digest into state->digest.
void ripemd160_final(Ripemd160State* state);

// 1 when hex starts with 40 hexadecimal digits (either case) spelling the 20 digest bytes
// in order; 0 otherwise, also when hex is shorter or holds a non-digit in those 40.
int ripemd160_matches_hex(const char* hex, const uint8_t* digest);
