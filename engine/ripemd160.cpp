/*
 * Computes RIPEMD-160 over data that arrives in pieces of any size. ripemd160_init must come
 * first, then any number of ripemd160_update calls, then ripemd160_final. The update keeps less
 * than one 64-byte block waiting in the state's buffer and passes full blocks to compress, which
 * folds each one into the five chain words. The final call pads the waiting bytes, appends the
 * message length and writes out the chain as the digest. ripemd160_matches_hex stands apart and
 * compares a finished digest with its hexadecimal spelling.
 */
#include "engine/ripemd160.h"

#include "engine/le32.h"
#include <cstring>

namespace {

// Rotates left. s must stay within 1..31, since a shift by 32 is undefined in C++; the steps below
// pass 5 to 15.
inline uint32_t rol(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// The five boolean functions, written with as few operations as each allows:
// F2 = (x & y) | (~x & z) and F4 = (x & z) | (y & ~z) as bit selects.
#define F1(x, y, z) ((x) ^ (y) ^ (z))
// Where a bit of x is 1 the two z terms cancel and y is left; where it is 0 only z remains.
#define F2(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
#define F3(x, y, z) (((x) | ~(y)) ^ (z))
// The same select with z choosing: a 1 bit in z gives x, a 0 bit gives y.
#define F4(x, y, z) ((((x) ^ (y)) & (z)) ^ (y))
#define F5(x, y, z) ((x) ^ ((y) | ~(z)))

// One step with the roles of the five variables passed in rotated order, so no value is
// moved between steps: a takes the new value, c is rotated by 10.
#define STEP(f, a, b, c, d, e, x, k, s)             \
    do {                                            \
        a += f(b, c, d) + (x) + (k);                \
        a = rol(a, s) + (e);                        \
        c = rol(c, 10);                             \
    } while (0)

// Both lines are written step by step side by side, fully unrolled, so the compiler can
// interleave two independent dependency chains.
void compress(uint32_t* chain, const uint8_t* block)
{
    // RIPEMD-160 reads its words little-endian. All sixteen are loaded up front because the rounds
    // take them in a different order each time.
    const uint32_t x0 = le32_load(block + 0), x1 = le32_load(block + 4);
    const uint32_t x2 = le32_load(block + 8), x3 = le32_load(block + 12);
    const uint32_t x4 = le32_load(block + 16), x5 = le32_load(block + 20);
    const uint32_t x6 = le32_load(block + 24), x7 = le32_load(block + 28);
    const uint32_t x8 = le32_load(block + 32), x9 = le32_load(block + 36);
    const uint32_t x10 = le32_load(block + 40), x11 = le32_load(block + 44);
    const uint32_t x12 = le32_load(block + 48), x13 = le32_load(block + 52);
    const uint32_t x14 = le32_load(block + 56), x15 = le32_load(block + 60);

    // Work on copies: the old chain words are needed again in the sums at the end.
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3], e = chain[4];
    // The second line starts from the same chain values and never mixes with the first until those
    // sums.
    uint32_t aa = a, bb = b, cc = c, dd = d, ee = e;

    // round 1
    STEP(F1, a, b, c, d, e, x0, 0x00000000u, 11);
    // In this round the second line takes its words in steps of 9 modulo 16 from x5: 5, 14, 7, 0,
    // 9 and so on. Both lines use each word exactly once per round, which is a quick check after
    // touching this table.
    STEP(F5, aa, bb, cc, dd, ee, x5, 0x50a28be6u, 8);
    // The names move one place per step: e now takes the new value, and b, rotated by 10 here, has
    // the role c had before. After five steps the names are back where they began.
    STEP(F1, e, a, b, c, d, x1, 0x00000000u, 14);
    STEP(F5, ee, aa, bb, cc, dd, x14, 0x50a28be6u, 9);
    STEP(F1, d, e, a, b, c, x2, 0x00000000u, 15);
    STEP(F5, dd, ee, aa, bb, cc, x7, 0x50a28be6u, 9);
    STEP(F1, c, d, e, a, b, x3, 0x00000000u, 12);
    STEP(F5, cc, dd, ee, aa, bb, x0, 0x50a28be6u, 11);
    STEP(F1, b, c, d, e, a, x4, 0x00000000u, 5);
    STEP(F5, bb, cc, dd, ee, aa, x9, 0x50a28be6u, 13);
    STEP(F1, a, b, c, d, e, x5, 0x00000000u, 8);
    STEP(F5, aa, bb, cc, dd, ee, x2, 0x50a28be6u, 15);
    STEP(F1, e, a, b, c, d, x6, 0x00000000u, 7);
    STEP(F5, ee, aa, bb, cc, dd, x11, 0x50a28be6u, 15);
    STEP(F1, d, e, a, b, c, x7, 0x00000000u, 9);
    STEP(F5, dd, ee, aa, bb, cc, x4, 0x50a28be6u, 5);
    STEP(F1, c, d, e, a, b, x8, 0x00000000u, 11);
    STEP(F5, cc, dd, ee, aa, bb, x13, 0x50a28be6u, 7);
    STEP(F1, b, c, d, e, a, x9, 0x00000000u, 13);
    STEP(F5, bb, cc, dd, ee, aa, x6, 0x50a28be6u, 7);
    STEP(F1, a, b, c, d, e, x10, 0x00000000u, 14);
    STEP(F5, aa, bb, cc, dd, ee, x15, 0x50a28be6u, 8);
    STEP(F1, e, a, b, c, d, x11, 0x00000000u, 15);
    STEP(F5, ee, aa, bb, cc, dd, x8, 0x50a28be6u, 11);
    STEP(F1, d, e, a, b, c, x12, 0x00000000u, 6);
    STEP(F5, dd, ee, aa, bb, cc, x1, 0x50a28be6u, 14);
    STEP(F1, c, d, e, a, b, x13, 0x00000000u, 7);
    STEP(F5, cc, dd, ee, aa, bb, x10, 0x50a28be6u, 14);
    STEP(F1, b, c, d, e, a, x14, 0x00000000u, 9);
    STEP(F5, bb, cc, dd, ee, aa, x3, 0x50a28be6u, 12);
    STEP(F1, a, b, c, d, e, x15, 0x00000000u, 8);
    STEP(F5, aa, bb, cc, dd, ee, x12, 0x50a28be6u, 6);
    // round 2
    STEP(F2, e, a, b, c, d, x7, 0x5a827999u, 7);
    // From here on both lines derive their word order from their own previous round through one
    // fixed mapping, 0 to 7, 1 to 4, 2 to 13 and so on. The second line opened round 1 with x5,
    // which maps to x6, so x6 opens this round.
    STEP(F4, ee, aa, bb, cc, dd, x6, 0x5c4dd124u, 9);
    STEP(F2, d, e, a, b, c, x4, 0x5a827999u, 6);
    STEP(F4, dd, ee, aa, bb, cc, x11, 0x5c4dd124u, 13);
    STEP(F2, c, d, e, a, b, x13, 0x5a827999u, 8);
    STEP(F4, cc, dd, ee, aa, bb, x3, 0x5c4dd124u, 15);
    STEP(F2, b, c, d, e, a, x1, 0x5a827999u, 13);
    STEP(F4, bb, cc, dd, ee, aa, x7, 0x5c4dd124u, 7);
    STEP(F2, a, b, c, d, e, x10, 0x5a827999u, 11);
    STEP(F4, aa, bb, cc, dd, ee, x0, 0x5c4dd124u, 12);
    STEP(F2, e, a, b, c, d, x6, 0x5a827999u, 9);
    STEP(F4, ee, aa, bb, cc, dd, x13, 0x5c4dd124u, 8);
    STEP(F2, d, e, a, b, c, x15, 0x5a827999u, 7);
    STEP(F4, dd, ee, aa, bb, cc, x5, 0x5c4dd124u, 9);
    STEP(F2, c, d, e, a, b, x3, 0x5a827999u, 15);
    STEP(F4, cc, dd, ee, aa, bb, x10, 0x5c4dd124u, 11);
    STEP(F2, b, c, d, e, a, x12, 0x5a827999u, 7);
    STEP(F4, bb, cc, dd, ee, aa, x14, 0x5c4dd124u, 7);
    STEP(F2, a, b, c, d, e, x0, 0x5a827999u, 12);
    STEP(F4, aa, bb, cc, dd, ee, x15, 0x5c4dd124u, 7);
    STEP(F2, e, a, b, c, d, x9, 0x5a827999u, 15);
    STEP(F4, ee, aa, bb, cc, dd, x8, 0x5c4dd124u, 12);
    STEP(F2, d, e, a, b, c, x5, 0x5a827999u, 9);
    STEP(F4, dd, ee, aa, bb, cc, x12, 0x5c4dd124u, 7);
    STEP(F2, c, d, e, a, b, x2, 0x5a827999u, 11);
    STEP(F4, cc, dd, ee, aa, bb, x4, 0x5c4dd124u, 6);
    STEP(F2, b, c, d, e, a, x14, 0x5a827999u, 7);
    STEP(F4, bb, cc, dd, ee, aa, x9, 0x5c4dd124u, 15);
    STEP(F2, a, b, c, d, e, x11, 0x5a827999u, 13);
    STEP(F4, aa, bb, cc, dd, ee, x1, 0x5c4dd124u, 13);
    STEP(F2, e, a, b, c, d, x8, 0x5a827999u, 12);
    STEP(F4, ee, aa, bb, cc, dd, x2, 0x5c4dd124u, 11);
    // round 3
    STEP(F3, d, e, a, b, c, x3, 0x6ed9eba1u, 11);
    // The middle round is the one where both lines use the same function; they still differ in
    // constant, word order and rotation.
    STEP(F3, dd, ee, aa, bb, cc, x15, 0x6d703ef3u, 9);
    STEP(F3, c, d, e, a, b, x10, 0x6ed9eba1u, 13);
    STEP(F3, cc, dd, ee, aa, bb, x5, 0x6d703ef3u, 7);
    STEP(F3, b, c, d, e, a, x14, 0x6ed9eba1u, 6);
    STEP(F3, bb, cc, dd, ee, aa, x1, 0x6d703ef3u, 15);
    STEP(F3, a, b, c, d, e, x4, 0x6ed9eba1u, 7);
    STEP(F3, aa, bb, cc, dd, ee, x3, 0x6d703ef3u, 11);
    STEP(F3, e, a, b, c, d, x9, 0x6ed9eba1u, 14);
    STEP(F3, ee, aa, bb, cc, dd, x7, 0x6d703ef3u, 8);
    STEP(F3, d, e, a, b, c, x15, 0x6ed9eba1u, 9);
    STEP(F3, dd, ee, aa, bb, cc, x14, 0x6d703ef3u, 6);
    STEP(F3, c, d, e, a, b, x8, 0x6ed9eba1u, 13);
    STEP(F3, cc, dd, ee, aa, bb, x6, 0x6d703ef3u, 6);
    STEP(F3, b, c, d, e, a, x1, 0x6ed9eba1u, 15);
    STEP(F3, bb, cc, dd, ee, aa, x9, 0x6d703ef3u, 14);
    STEP(F3, a, b, c, d, e, x2, 0x6ed9eba1u, 14);
    STEP(F3, aa, bb, cc, dd, ee, x11, 0x6d703ef3u, 12);
    STEP(F3, e, a, b, c, d, x7, 0x6ed9eba1u, 8);
    STEP(F3, ee, aa, bb, cc, dd, x8, 0x6d703ef3u, 13);
    STEP(F3, d, e, a, b, c, x0, 0x6ed9eba1u, 13);
    STEP(F3, dd, ee, aa, bb, cc, x12, 0x6d703ef3u, 5);
    STEP(F3, c, d, e, a, b, x6, 0x6ed9eba1u, 6);
    STEP(F3, cc, dd, ee, aa, bb, x2, 0x6d703ef3u, 14);
    STEP(F3, b, c, d, e, a, x13, 0x6ed9eba1u, 5);
    STEP(F3, bb, cc, dd, ee, aa, x10, 0x6d703ef3u, 13);
    STEP(F3, a, b, c, d, e, x11, 0x6ed9eba1u, 12);
    STEP(F3, aa, bb, cc, dd, ee, x0, 0x6d703ef3u, 13);
    STEP(F3, e, a, b, c, d, x5, 0x6ed9eba1u, 7);
    STEP(F3, ee, aa, bb, cc, dd, x4, 0x6d703ef3u, 7);
    STEP(F3, d, e, a, b, c, x12, 0x6ed9eba1u, 5);
    STEP(F3, dd, ee, aa, bb, cc, x13, 0x6d703ef3u, 5);
    // round 4
    STEP(F4, c, d, e, a, b, x1, 0x8f1bbcdcu, 11);
    // The second line runs through the functions backwards, F5 to F1, while the first goes F1 to
    // F5, so F2 and F4 have changed sides since round 2.
    STEP(F2, cc, dd, ee, aa, bb, x8, 0x7a6d76e9u, 15);
    STEP(F4, b, c, d, e, a, x9, 0x8f1bbcdcu, 12);
    STEP(F2, bb, cc, dd, ee, aa, x6, 0x7a6d76e9u, 5);
    STEP(F4, a, b, c, d, e, x11, 0x8f1bbcdcu, 14);
    STEP(F2, aa, bb, cc, dd, ee, x4, 0x7a6d76e9u, 8);
    STEP(F4, e, a, b, c, d, x10, 0x8f1bbcdcu, 15);
    STEP(F2, ee, aa, bb, cc, dd, x1, 0x7a6d76e9u, 11);
    STEP(F4, d, e, a, b, c, x0, 0x8f1bbcdcu, 14);
    STEP(F2, dd, ee, aa, bb, cc, x3, 0x7a6d76e9u, 14);
    STEP(F4, c, d, e, a, b, x8, 0x8f1bbcdcu, 15);
    STEP(F2, cc, dd, ee, aa, bb, x11, 0x7a6d76e9u, 14);
    STEP(F4, b, c, d, e, a, x12, 0x8f1bbcdcu, 9);
    STEP(F2, bb, cc, dd, ee, aa, x15, 0x7a6d76e9u, 6);
    STEP(F4, a, b, c, d, e, x4, 0x8f1bbcdcu, 8);
    STEP(F2, aa, bb, cc, dd, ee, x0, 0x7a6d76e9u, 14);
    STEP(F4, e, a, b, c, d, x13, 0x8f1bbcdcu, 9);
    STEP(F2, ee, aa, bb, cc, dd, x5, 0x7a6d76e9u, 6);
    STEP(F4, d, e, a, b, c, x3, 0x8f1bbcdcu, 14);
    STEP(F2, dd, ee, aa, bb, cc, x12, 0x7a6d76e9u, 9);
    STEP(F4, c, d, e, a, b, x7, 0x8f1bbcdcu, 5);
    STEP(F2, cc, dd, ee, aa, bb, x2, 0x7a6d76e9u, 12);
    STEP(F4, b, c, d, e, a, x15, 0x8f1bbcdcu, 6);
    STEP(F2, bb, cc, dd, ee, aa, x13, 0x7a6d76e9u, 9);
    STEP(F4, a, b, c, d, e, x14, 0x8f1bbcdcu, 8);
    STEP(F2, aa, bb, cc, dd, ee, x9, 0x7a6d76e9u, 12);
    STEP(F4, e, a, b, c, d, x5, 0x8f1bbcdcu, 6);
    STEP(F2, ee, aa, bb, cc, dd, x7, 0x7a6d76e9u, 5);
    STEP(F4, d, e, a, b, c, x6, 0x8f1bbcdcu, 5);
    STEP(F2, dd, ee, aa, bb, cc, x10, 0x7a6d76e9u, 15);
    STEP(F4, c, d, e, a, b, x2, 0x8f1bbcdcu, 12);
    STEP(F2, cc, dd, ee, aa, bb, x14, 0x7a6d76e9u, 8);
    // round 5
    STEP(F5, b, c, d, e, a, x4, 0xa953fd4eu, 9);
    // The zero constant belongs to F1: the first line had it in round 1, the second line has it
    // here.
    STEP(F1, bb, cc, dd, ee, aa, x12, 0x00000000u, 8);
    STEP(F5, a, b, c, d, e, x0, 0xa953fd4eu, 15);
    STEP(F1, aa, bb, cc, dd, ee, x15, 0x00000000u, 5);
    STEP(F5, e, a, b, c, d, x5, 0xa953fd4eu, 5);
    STEP(F1, ee, aa, bb, cc, dd, x10, 0x00000000u, 12);
    STEP(F5, d, e, a, b, c, x9, 0xa953fd4eu, 11);
    STEP(F1, dd, ee, aa, bb, cc, x4, 0x00000000u, 9);
    STEP(F5, c, d, e, a, b, x7, 0xa953fd4eu, 6);
    STEP(F1, cc, dd, ee, aa, bb, x1, 0x00000000u, 12);
    STEP(F5, b, c, d, e, a, x12, 0xa953fd4eu, 8);
    STEP(F1, bb, cc, dd, ee, aa, x5, 0x00000000u, 5);
    STEP(F5, a, b, c, d, e, x2, 0xa953fd4eu, 13);
    STEP(F1, aa, bb, cc, dd, ee, x8, 0x00000000u, 14);
    STEP(F5, e, a, b, c, d, x10, 0xa953fd4eu, 12);
    STEP(F1, ee, aa, bb, cc, dd, x7, 0x00000000u, 6);
    STEP(F5, d, e, a, b, c, x14, 0xa953fd4eu, 5);
    STEP(F1, dd, ee, aa, bb, cc, x6, 0x00000000u, 8);
    STEP(F5, c, d, e, a, b, x1, 0xa953fd4eu, 12);
    STEP(F1, cc, dd, ee, aa, bb, x2, 0x00000000u, 13);
    STEP(F5, b, c, d, e, a, x3, 0xa953fd4eu, 13);
    STEP(F1, bb, cc, dd, ee, aa, x13, 0x00000000u, 6);
    STEP(F5, a, b, c, d, e, x8, 0xa953fd4eu, 14);
    STEP(F1, aa, bb, cc, dd, ee, x14, 0x00000000u, 5);
    STEP(F5, e, a, b, c, d, x11, 0xa953fd4eu, 11);
    STEP(F1, ee, aa, bb, cc, dd, x0, 0x00000000u, 15);
    STEP(F5, d, e, a, b, c, x6, 0xa953fd4eu, 8);
    STEP(F1, dd, ee, aa, bb, cc, x3, 0x00000000u, 13);
    STEP(F5, c, d, e, a, b, x15, 0xa953fd4eu, 5);
    STEP(F1, cc, dd, ee, aa, bb, x9, 0x00000000u, 11);
    STEP(F5, b, c, d, e, a, x13, 0xa953fd4eu, 6);
    STEP(F1, bb, cc, dd, ee, aa, x11, 0x00000000u, 11);

    // Eighty steps are a multiple of five, so every name again holds its own role. Each new chain
    // word adds an old one, one value of the first line and one of the second, each taken one
    // place further on. t holds back the new chain[0], because the old one is still needed for
    // chain[4].
    const uint32_t t = chain[1] + c + dd;
    chain[1] = chain[2] + d + ee;
    chain[2] = chain[3] + e + aa;
    chain[3] = chain[4] + a + bb;
    chain[4] = chain[0] + b + cc;
    chain[0] = t;
}

#undef STEP
#undef F1
#undef F2
#undef F3
#undef F4
#undef F5

// Adds to the byte count kept in two 32-bit words, going through 64 bits for the carry: low word
// 0xfffffff0 plus 0x20 leaves 0x10 and raises the high word by one. The count wraps at 2^64.
void add_length(Ripemd160State* state, size_t length)
{
    const uint64_t total = (uint64_t(state->length_high) << 32 | state->length_low) + uint64_t(length);
    state->length_low = uint32_t(total);
    state->length_high = uint32_t(total >> 32);
}

// Value 0..15 of a hexadecimal digit in either case, or -1 for anything else. The terminating null
// also gives -1, which is how ripemd160_matches_hex notices a short string.
int hex_digit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

} // namespace

// Must run before the first update and again before each new message, since ripemd160_final resets
// neither the chain nor the length. The block buffer needs no clearing: buffered = 0 says that
// nothing in it counts.
void ripemd160_init(Ripemd160State* state)
{
    // The starting chain fixed by RIPEMD-160; any other value gives different digests.
    state->chain[0] = 0x67452301u;
    state->chain[1] = 0xefcdab89u;
    state->chain[2] = 0x98badcfeu;
    state->chain[3] = 0x10325476u;
    state->chain[4] = 0xc3d2e1f0u;
    std::memset(state->digest, 0, sizeof state->digest);
    state->length_low = 0;
    state->length_high = 0;
    state->buffered = 0;
}

// Works in three stages: top up a partly filled buffer, compress whole blocks in place, keep the
// rest. With 10 bytes waiting and 200 coming in, 54 complete the first block, 128 go through as
// two blocks and 18 wait. How the message is cut into calls does not change the digest.
void ripemd160_update(Ripemd160State* state, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Counted before length is used up by the stages below.
    add_length(state, length);
    if (state->buffered) {
        // At least 1, because buffered never stays at 64 between calls.
        const size_t room = RIPEMD160_BLOCK_BYTES - state->buffered;
        const size_t take = length < room ? length : room;
        std::memcpy(state->buffer + state->buffered, p, take);
        state->buffered += uint32_t(take);
        p += take;
        length -= take;
        // The input is used up and the block is still short; compressing now would take in stale
        // buffer bytes.
        if (state->buffered < RIPEMD160_BLOCK_BYTES)
            return;
        compress(state->chain, state->buffer);
        // Marks the buffer empty even when no tail follows; otherwise the block just compressed
        // would be taken as still waiting.
        state->buffered = 0;
    }
    // Whole blocks straight from the caller's data, without a copy.
    for (; length >= RIPEMD160_BLOCK_BYTES; length -= RIPEMD160_BLOCK_BYTES, p += RIPEMD160_BLOCK_BYTES)
        compress(state->chain, p);
    // 1 to 63 bytes are left, and the buffer is empty here in every case, so they go to its start.
    if (length) {
        std::memcpy(state->buffer, p, length);
        state->buffered = uint32_t(length);
    }
}

// Padding is one 0x80 byte, zeros up to byte 56 of a block, then the message length in bits as 64
// little-endian bits. Afterwards the state holds the digest but cannot take more data without a
// new ripemd160_init.
void ripemd160_final(Ripemd160State* state)
{
    // At most 63, so the 0x80 byte below always has room.
    uint32_t n = state->buffered;
    state->buffer[n++] = 0x80;
    if (n > RIPEMD160_BLOCK_BYTES - 8) {
        // More than 55 bytes were waiting: the length goes into a second block.
        std::memset(state->buffer + n, 0, RIPEMD160_BLOCK_BYTES - n);
        compress(state->chain, state->buffer);
        n = 0;
    }
    // With 55 bytes waiting n is 56, nothing is cleared and one block is enough. With 56 waiting n
    // was 57, the branch above sent off a block, and this clears 56 bytes of a new one.
    std::memset(state->buffer + n, 0, RIPEMD160_BLOCK_BYTES - 8 - n);
    // Bytes times 8 across two words: the three bits pushed out of the low word enter the high
    // one. A message of 0x20000000 bytes gives low 0 and high 1.
    const uint32_t bits_low = state->length_low << 3;
    const uint32_t bits_high = state->length_high << 3 | state->length_low >> 29;
    le32_store(state->buffer + 56, bits_low);
    le32_store(state->buffer + 60, bits_high);
    compress(state->chain, state->buffer);
    state->buffered = 0;
    // Each chain word is stored low byte first, as the digest's byte order requires.
    for (int i = 0; i < 5; ++i)
        le32_store(state->digest + 4 * i, state->chain[i]);
}

// Compares as it parses and stops at the first difference. Text after the 40th digit is ignored,
// so a line with a file name behind the digest can be passed as it is.
int ripemd160_matches_hex(const char* hex, const uint8_t* digest)
{
    for (int i = 0; i < RIPEMD160_DIGEST_BYTES; ++i) {
        // The first digit is checked before the second is read, so a string ending here is not
        // read past its null.
        const int hi = hex_digit(hex[2 * i]);
        if (hi < 0)
            return 0;
        const int lo = hex_digit(hex[2 * i + 1]);
        if (lo < 0)
            return 0;
        // The high half comes first: "aF" gives 10 << 4 | 15, which is 0xaf.
        if (uint8_t(hi << 4 | lo) != digest[i])
            return 0;
    }
    return 1;
}
