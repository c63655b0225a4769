#include "wave_file.h"
#include "little_endian.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

std::vector<std::uint8_t> EncodeWave(const PcmFormat& format, const StereoSignal& signal) {
  const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(format.bitsPerSample / 8);
  const std::uint32_t blockAlign = bytesPerSample * static_cast<std::uint32_t>(format.channels);
  const std::uint32_t dataSize = blockAlign * static_cast<std::uint32_t>(signal.Frames());
  const std::uint32_t padded = dataSize + (dataSize & 1);  // chunks are word-aligned

  std::vector<std::uint8_t> out;
  out.reserve(44 + padded);
  PutTag(out, "RIFF");
  Put32(out, 4 + 8 + 16 + 8 + padded);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<std::uint32_t>(format.channels));
  Put32(out, static_cast<std::uint32_t>(format.sampleRate));
  Put32(out, static_cast<std::uint32_t>(format.sampleRate) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, static_cast<std::uint32_t>(format.bitsPerSample));
  PutTag(out, "data");
  Put32(out, dataSize);
  for (std::size_t i = 0; i < signal.Frames(); ++i) {
    for (int ch = 0; ch < format.channels; ++ch) {
      const double s = std::clamp(ch == 0 ? signal.left[i] : signal.right[i], -1.0, 1.0);
      if (format.bitsPerSample == 8) {
        out.push_back(static_cast<std::uint8_t>(std::lround(s * 127.0) + 128));
      } else {
        Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0))));
      }
    }
  }
  if (dataSize & 1) out.push_back(0);
  return out;
}

void Normalise(StereoSignal& signal, double peak) {
  double loudest = 0;
  for (double s : signal.left) loudest = std::max(loudest, std::abs(s));
  for (double s : signal.right) loudest = std::max(loudest, std::abs(s));
  if (loudest <= 0) return;
  const double k = peak / loudest;
  for (double& s : signal.left) s *= k;
  for (double& s : signal.right) s *= k;
}

double StateVariableFilter::Step(double in, double cutoff) {
  const double f = 2.0 * std::sin(3.14159265358979323846 * std::min(cutoff, rate_ / 6.0) / rate_);
  low_ += f * band_;
  const double high = in - low_ - damping_ * band_;
  band_ += f * high;
  return low_;
}

}  // namespace mediagen
