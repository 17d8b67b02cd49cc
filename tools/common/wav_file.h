// wav_file.h: RIFF WAVE files of unsigned 8-bit PCM, as the engine-sound probe writes its
// recordings and the tests read them back.
#pragma once
#include <cstdint>
#include <string>

// The 44-byte header of a PCM file holding data_bytes of samples.
std::string wav_header(int rate, int channels, int bits, uint32_t data_bytes);

struct WavData {
    int rate, channels, bits;
    std::string samples; // interleaved, as stored
};

// Reads a PCM file made of the header above and its data. 1, or 0 when bytes is not one.
int wav_parse(const std::string& bytes, WavData* out);
