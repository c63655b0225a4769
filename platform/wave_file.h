// Writing PCM WAVE files, the counterpart of reading them with the mixer's
// riff_file.h: a RIFF "WAVE" form holding a 16-byte "fmt " chunk and one "data"
// chunk, the data padded to an even length as RIFF asks.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/wave_out.h"

namespace platform {

// The PCM format of interleaved samples of `bitsPerSample` bits.
PcmFormat PcmFormatOf(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);

// The whole file for `data`, the samples as they are to be stored.
std::vector<std::uint8_t> EncodeWave(const PcmFormat& format, std::span<const std::uint8_t> data);

}  // namespace platform
