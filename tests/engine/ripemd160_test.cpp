/*
 * Checks the RIPEMD-160 code against fixed digests and against nettle as an independent reference.
 * Data takes the same path in the digest tests: init, any number of updates, then final, after
 * which the state's digest field is turned into hex text for comparison. Much of the work is in
 * varying how the input is cut, because the result must depend on the bytes alone and not on the
 * update boundaries. The last tests look at the state's length counters and at the comparison with
 * hex text.
 */
#include "engine/ripemd160.h"

#include <nettle/ripemd160.h>
// nettle maps the plain names onto its own by macros; ours keep the plain names.
#undef ripemd160_init
#undef ripemd160_update
#undef ripemd160_digest

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives two lower-case digits per byte, leading zero included, so 0x0b becomes "0b" and the result
// can be compared directly with the lower-case literals below.
std::string hex_of(const uint8_t* digest)
{
    std::string out;
    char pair[3];
    for (int i = 0; i < RIPEMD160_DIGEST_BYTES; ++i) {
        snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

// Digest of data fed in pieces of at most piece bytes.
std::string digest_in_pieces(const std::string& data, size_t piece)
{
    Ripemd160State st;
    ripemd160_init(&st);
    // Empty data never enters the loop, so the empty text is hashed by init and final alone.
    for (size_t at = 0; at < data.size(); at += piece)
        ripemd160_update(&st, data.data() + at, std::min(piece, data.size() - at));
    ripemd160_final(&st);
    return hex_of(st.digest);
}

// The reference result for the same bytes, fed in one update and written in the same hex form, so
// a mismatch can be read side by side.
std::string nettle_digest(const uint8_t* data, size_t length)
{
    ripemd160_ctx ctx;
    uint8_t digest[RIPEMD160_DIGEST_BYTES];
    nettle_ripemd160_init(&ctx);
    nettle_ripemd160_update(&ctx, length, data);
    nettle_ripemd160_digest(&ctx, RIPEMD160_DIGEST_BYTES, digest);
    return hex_of(digest);
}

} // namespace

TEST(Ripemd160, PublishedVectors)
{
    struct Case { std::string text; const char* digest; } cases[] = {
        { "", "9c1185a5c5e9fc54612808977ee8f548b2258d31" },
        { "a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe" },
        { "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc" },
        { "message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36" },
        { "abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "12a053384a9c0c88e405a06c27dcf49ada62eb2b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
          "b0e20b6e3116640286ed3a87a5713079b21f5189" },
        { std::string("1234567890") + "1234567890" + "1234567890" + "1234567890" + "1234567890"
              + "1234567890" + "1234567890" + "1234567890",
          "9b752e45573d4b39f4dbd3323cab82bf63326bfb" },
    };
    for (const Case& c : cases) {
        // 1000 is longer than every text here, so each nonempty one goes in as a single update.
        EXPECT_EQ(digest_in_pieces(c.text, 1000), c.digest) << "\"" << c.text << "\"";
        // Byte by byte must give the same digest as one update.
        EXPECT_EQ(digest_in_pieces(c.text, 1), c.digest) << "\"" << c.text << "\"";
    }
}

TEST(Ripemd160, MillionAsIn256BytePieces)
{
    // 256 is four blocks of 64 bytes, so updates start and end on block boundaries: 3906 full
    // pieces make 999936 bytes and the last piece has 64.
    EXPECT_EQ(digest_in_pieces(std::string(1000000, 'a'), 256), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

TEST(Ripemd160, PaddingAroundTheBlockEnd)
{
    // 55 bytes fit padding and length into one block; 56 and 64 need a second one.
    for (size_t n : { 0u, 1u, 54u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u }) {
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; ++i)
            data[i] = uint8_t(i * 7 + 1);
        // Pieces of 64 bytes make the longer sizes end in a partial block: 119 is fed as 64 and
        // 55, 120 as 64 and 56, which repeats the one-block and two-block padding cases after a
        // full block.
        EXPECT_EQ(digest_in_pieces(std::string(data.begin(), data.end()), 64), nettle_digest(data.data(), n))
            << n << " bytes";
    }
}

TEST(Ripemd160, AgreesWithNettleForRandomLengthsAndPieces)
{
    std::mt19937 gen(2024);
    std::vector<uint8_t> data(20000);
    for (uint8_t& b : data)
        b = uint8_t(gen());
    for (int round = 0; round < 300; ++round) {
        const size_t length = gen() % data.size();
        // At least 1, so the piece drawn below can be nonzero and the inner loop can move on. With
        // a limit of 1, pieces are 0 or 1 byte.
        const size_t max_piece = 1 + gen() % 300;
        Ripemd160State st;
        ripemd160_init(&st);
        for (size_t at = 0; at < length;) {
            // The second argument cuts the last piece to what is left, so the total is exactly
            // length.
            const size_t piece = std::min<size_t>(gen() % (max_piece + 1), length - at); // 0 too
            ripemd160_update(&st, data.data() + at, piece);
            at += piece;
        }
        ripemd160_final(&st);
        ASSERT_EQ(hex_of(st.digest), nettle_digest(data.data(), length))
            << "length " << length << ", pieces up to " << max_piece;
    }
}

TEST(Ripemd160, LengthCountsBytesInTwoWords)
{
    Ripemd160State st;
    ripemd160_init(&st);
    std::vector<uint8_t> data(100, 'x');
    ripemd160_update(&st, data.data(), 100);
    EXPECT_EQ(st.length_low, 100u);
    EXPECT_EQ(st.length_high, 0u);
    // One block of 64 bytes has been consumed and the other 36 wait for more input.
    EXPECT_EQ(st.buffered, 36u);
    // Carry into the high word: pretend 2^32 - 4 bytes were already fed.
    st.length_low = 0xfffffffcu;
    ripemd160_update(&st, data.data(), 10);
    // 0xfffffffc + 10 is 2^32 + 6, so the low word wraps to 6 and the high word takes the carry.
    // The digest is not checked here, since the count no longer agrees with the data.
    EXPECT_EQ(st.length_low, 6u);
    EXPECT_EQ(st.length_high, 1u);
}

TEST(Ripemd160, MatchesHexInEitherCaseAndRejectsOthers)
{
    Ripemd160State st;
    ripemd160_init(&st);
    ripemd160_update(&st, "abc", 3);
    ripemd160_final(&st);
    EXPECT_EQ(ripemd160_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", st.digest), 1);
    EXPECT_EQ(ripemd160_matches_hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", st.digest), 1);
    EXPECT_EQ(ripemd160_matches_hex("8eB208f7E05d987a9b044a8e98c6b087f15a0BfC", st.digest), 1);
    // Text after the 40 digits is not part of the digest.
    EXPECT_EQ(ripemd160_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc\n", st.digest), 1);

    EXPECT_EQ(ripemd160_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", st.digest), 0); // last digit
    EXPECT_EQ(ripemd160_matches_hex("9eb208f7e05d987a9b044a8e98c6b087f15a0bfc", st.digest), 0); // first digit
    // 39 digits that all agree are still no match: a prefix is not enough.
    EXPECT_EQ(ripemd160_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bf", st.digest), 0);  // short
    EXPECT_EQ(ripemd160_matches_hex("", st.digest), 0);
    EXPECT_EQ(ripemd160_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfg", st.digest), 0); // not hex
    // The space and 39 digits make 40 characters, so the length is right and only the leading
    // space can cause the rejection.
    EXPECT_EQ(ripemd160_matches_hex(" 8eb208f7e05d987a9b044a8e98c6b087f15a0bf", st.digest), 0);
}
