// Conversion of PCM samples to the mixer's output format: 8-bit unsigned, mono,
// at the session's rate. Integer arithmetic only, so that every machine produces
// the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/wave_out.h"

namespace wavemix {

// A sample buffer of exactly `size` bytes.
struct SampleBuffer {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// The most bytes (samples) a converted wave may hold: ten minutes at 44100 a
// second, forty at 11025, about 25 MiB. Waves are sound effects held whole in
// memory, a few seconds long in the game and rarely more than a minute anywhere
// else, so no real file comes near it; yet it keeps a file that declares an
// absurd rate (one sample a second, upsampled 44100 times) from asking for
// gigabytes. A wave that would be larger is refused with the out-of-memory
// error before its buffer is allocated.
constexpr std::uint64_t kMaxWaveBytes = 44100ull * 60 * 10;

// A buffer of `size` bytes, uninitialised. An empty or oversized request, or a
// refused allocation, throws the out-of-memory error: the mixer keeps lengths in
// signed 32 bits, so no buffer may exceed 0x7FFFFFFF bytes.
SampleBuffer AllocateSamples(std::uint64_t size);

// Each step takes its input and returns a new buffer (or throws; the input is
// released either way).
SampleBuffer SixteenToEightBits(SampleBuffer in);
SampleBuffer DownmixToMono(SampleBuffer in, unsigned channels);
SampleBuffer ChangeRate(SampleBuffer in, std::uint32_t fromRate, std::uint32_t toRate);

// How many bytes ConvertSamples makes of `size` bytes in the `file` format, or
// 0 when one of its steps refuses that format.
std::uint64_t ConvertedSize(std::uint64_t size, const platform::PcmFormat& file, const platform::PcmFormat& target);

// Whether ConvertSamples gets past its first step, the bit depth: the file is
// already in `target`'s format, or holds 8- or 16-bit samples. Known from the
// header alone, so that a file of another depth is refused before it is read.
bool ConvertibleDepth(const platform::PcmFormat& file, const platform::PcmFormat& target);

// The whole conversion from the file's format to `target` (8-bit mono): bit
// depth, then channels, then rate, each only where it differs.
SampleBuffer ConvertSamples(SampleBuffer in, const platform::PcmFormat& file, const platform::PcmFormat& target);

}  // namespace wavemix
