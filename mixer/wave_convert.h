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

// A buffer of `size` bytes, uninitialised. An empty or oversized request, or a
// refused allocation, throws the out-of-memory error: the mixer keeps lengths in
// signed 32 bits, so no buffer may exceed 0x7FFFFFFF bytes.
SampleBuffer AllocateSamples(std::uint64_t size);

// Each step takes its input and returns a new buffer (or throws; the input is
// released either way).
SampleBuffer SixteenToEightBits(SampleBuffer in);
SampleBuffer DownmixToMono(SampleBuffer in, unsigned channels);
SampleBuffer ChangeRate(SampleBuffer in, std::uint32_t fromRate, std::uint32_t toRate);

// The whole conversion from the file's format to `target` (8-bit mono): bit
// depth, then channels, then rate, each only where it differs.
SampleBuffer ConvertSamples(SampleBuffer in, const platform::PcmFormat& file, const platform::PcmFormat& target);

}  // namespace wavemix
