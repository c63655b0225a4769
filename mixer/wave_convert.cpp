#include "mixer/wave_convert.h"

#include <new>

#include "mixer/wavemix_internal.h"

namespace wavemix {
namespace {

constexpr std::uint64_t kMaxSamples = 0x7FFFFFFF;

[[noreturn]] void Unsupported() { Fail("File format not supported"); }

// Upsampling by a whole factor k: straight lines between neighbours, the last
// sample held for k outputs.
void Upsample(const std::uint8_t* in, std::size_t n, std::uint32_t k, std::uint8_t* out) {
  const int step = static_cast<int>(k);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const int a = in[i];
    const int d = (in[i + 1] - a) / step;  // truncates toward zero
    int v = a;
    for (std::uint32_t j = 0; j < k; ++j, v += d) *out++ = static_cast<std::uint8_t>(v);
  }
  for (std::uint32_t j = 0; j < k; ++j) *out++ = in[n - 1];
}

// Downsampling by a whole ratio r: each output is the average of r inputs taken
// around the centre value (so the rounding leans toward silence); the last output
// is a plain copy. The common ratios get loops of their own: with r known, the
// division becomes shifts and multiplications instead of a divide per sample.
template <typename Sum, typename Ratio>
inline void DownsampleBy(const std::uint8_t* in, std::size_t m, Ratio r, std::uint8_t* out) {
  const Sum ratio = static_cast<Sum>(r);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    const std::uint8_t* p = in + i * static_cast<std::size_t>(r);
    Sum sum = 0;
    for (Ratio t = 0; t < r; ++t) sum += static_cast<Sum>(p[t]) - 128;
    out[i] = static_cast<std::uint8_t>(128 + sum / ratio);  // truncates toward zero
  }
  out[m - 1] = in[(m - 1) * static_cast<std::size_t>(r)];
}

template <int R>
void DownsampleFixed(const std::uint8_t* in, std::size_t m, std::uint8_t* out) {
  DownsampleBy<int, int>(in, m, R, out);
}

void Downsample(const std::uint8_t* in, std::size_t m, std::uint64_t r, std::uint8_t* out) {
  switch (r) {
    case 2: return DownsampleFixed<2>(in, m, out);
    case 3: return DownsampleFixed<3>(in, m, out);
    case 4: return DownsampleFixed<4>(in, m, out);
    default:
      // A sum of r samples within -128..127 each fits 32 bits for any ratio below 2^23.
      if (r < (1u << 23)) return DownsampleBy<int, int>(in, m, static_cast<int>(r), out);
      return DownsampleBy<std::int64_t, std::uint64_t>(in, m, r, out);
  }
}

}  // namespace

SampleBuffer AllocateSamples(std::uint64_t size) {
  if (size == 0 || size > kMaxSamples) Fail(kOutOfMemoryText);
  SampleBuffer b;
  b.data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
  if (!b.data) Fail(kOutOfMemoryText);
  b.size = static_cast<std::size_t>(size);
  return b;
}

SampleBuffer SixteenToEightBits(SampleBuffer in) {
  const std::size_t n = in.size / 2;  // an odd last byte is dropped
  SampleBuffer out = AllocateSamples(n);
  const std::uint8_t* src = in.data.get();
  std::uint8_t* dst = out.data.get();
  // (s >> 8) + 128 is the high byte with its top bit flipped.
  for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[2 * i + 1] ^ 0x80);
  return out;
}

SampleBuffer DownmixToMono(SampleBuffer in, unsigned channels) {
  if (channels == 0) Unsupported();
  const std::size_t frames = in.size / channels;
  SampleBuffer out = AllocateSamples(frames);
  const std::uint8_t* src = in.data.get();
  std::uint8_t* dst = out.data.get();
  if (channels == 2) {
    for (std::size_t i = 0; i < frames; ++i)
      dst[i] = static_cast<std::uint8_t>((static_cast<unsigned>(src[2 * i]) + src[2 * i + 1]) >> 1);
  } else {
    // More than two channels: the plain average of all of them, like the stereo case.
    for (std::size_t i = 0; i < frames; ++i) {
      unsigned sum = 0;
      for (unsigned c = 0; c < channels; ++c) sum += src[i * channels + c];
      dst[i] = static_cast<std::uint8_t>(sum / channels);
    }
  }
  return out;
}

SampleBuffer ChangeRate(SampleBuffer in, std::uint32_t fromRate, std::uint32_t toRate) {
  if (fromRate == 0 || toRate == 0) Unsupported();
  if (fromRate < toRate) {
    const std::uint32_t k = toRate / fromRate;
    // The one step that makes more than it is given.
    const std::uint64_t n = static_cast<std::uint64_t>(in.size) * k;
    if (n > kMaxWaveBytes) Fail(kOutOfMemoryText);
    SampleBuffer out = AllocateSamples(n);
    Upsample(in.data.get(), in.size, k, out.data.get());
    return out;
  }
  const std::uint64_t r = (static_cast<std::uint64_t>(fromRate) + toRate / 2) / toRate;
  SampleBuffer out = AllocateSamples(in.size / r);
  Downsample(in.data.get(), out.size, r, out.data.get());
  return out;
}

std::uint64_t ConvertedSize(std::uint64_t size, const platform::PcmFormat& file, const platform::PcmFormat& target) {
  if (file.channels == target.channels && file.samplesPerSec == target.samplesPerSec &&
      file.bitsPerSample == target.bitsPerSample)
    return size;
  if (file.bitsPerSample != 8) {
    if (file.bitsPerSample != 16) return 0;
    size /= 2;
  }
  if (file.channels != 1) {
    if (file.channels == 0) return 0;
    size /= file.channels;
  }
  if (file.samplesPerSec != target.samplesPerSec) {
    if (file.samplesPerSec == 0 || target.samplesPerSec == 0) return 0;
    if (file.samplesPerSec < target.samplesPerSec) return size * (target.samplesPerSec / file.samplesPerSec);
    return size / ((static_cast<std::uint64_t>(file.samplesPerSec) + target.samplesPerSec / 2) / target.samplesPerSec);
  }
  return size;
}

bool ConvertibleDepth(const platform::PcmFormat& file, const platform::PcmFormat& target) {
  const bool same = file.channels == target.channels && file.samplesPerSec == target.samplesPerSec &&
                    file.bitsPerSample == target.bitsPerSample;
  return same || file.bitsPerSample == 8 || file.bitsPerSample == 16;
}

SampleBuffer ConvertSamples(SampleBuffer in, const platform::PcmFormat& file, const platform::PcmFormat& target) {
  if (file.channels == target.channels && file.samplesPerSec == target.samplesPerSec &&
      file.bitsPerSample == target.bitsPerSample)
    return in;
  if (!ConvertibleDepth(file, target)) Unsupported();
  if (file.bitsPerSample != 8) in = SixteenToEightBits(std::move(in));
  if (file.channels != 1) in = DownmixToMono(std::move(in), file.channels);
  if (file.samplesPerSec != target.samplesPerSec) in = ChangeRate(std::move(in), file.samplesPerSec, target.samplesPerSec);
  return in;
}

}  // namespace wavemix
