/*
 * Writes and reads the fixed 44-byte PCM header one byte at a time, lowest first, so the result is
 * the same whatever the machine's byte order.
 */
#include "tools/common/wav_file.h"

namespace {

void put16(std::string& s, uint32_t v)
{
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}

void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// The uint8_t cast stops bytes above 127 from sign-extending; the caller keeps at + bytes within
// s.
uint32_t get(const std::string& s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | uint8_t(s[at + size_t(k)]);
    return v;
}

} // namespace

std::string wav_header(int rate, int channels, int bits, uint32_t data_bytes)
{
    const uint32_t align = uint32_t(channels * bits / 8);
    std::string h = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
    put32(h, 36 + data_bytes);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, uint32_t(channels));
    put32(h, uint32_t(rate));
    put32(h, uint32_t(rate) * align);
    put16(h, align);
    put16(h, uint32_t(bits));
    h += "data";
    put32(h, data_bytes);
    return h;
}

int wav_parse(const std::string& bytes, WavData* out)
{
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        get(bytes, 16, 4) != 16 || get(bytes, 20, 2) != 1 || bytes.compare(36, 4, "data") != 0)
        return 0;
    uint32_t size = get(bytes, 40, 4);
    // Compared this way round because 44 + size could wrap in 32 bits; out is still untouched on
    // failure.
    if (size > bytes.size() - 44)
        return 0;
    out->channels = int(get(bytes, 22, 2));
    out->rate = int(get(bytes, 24, 4));
    out->bits = int(get(bytes, 34, 2));
    out->samples = bytes.substr(44, size);
    return 1;
}
