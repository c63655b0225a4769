/*
 * Turns floating-point stereo signals into PCM WAVE bytes and shapes them beforehand. EncodeWave
 * quantises each frame's channels in order and leaves the RIFF header to platform::EncodeWave.
 * Normalise and StateVariableFilter work on samples in place before encoding.
 */
#include "wave_file.h"
#include "little_endian.h"
#include "platform/wave_file.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

std::vector<std::uint8_t> EncodeWave(const PcmFormat& format, const StereoSignal& signal) {
  std::vector<std::uint8_t> data;
  data.reserve(signal.Frames() * static_cast<std::size_t>(format.channels * format.bitsPerSample / 8));
  for (std::size_t i = 0; i < signal.Frames(); ++i) {
    for (int ch = 0; ch < format.channels; ++ch) {
      // Channel 0 takes left and any later channel takes right, so a mono format reads only left;
      // clamping keeps overdriven samples from wrapping.
      const double s = std::clamp(ch == 0 ? signal.left[i] : signal.right[i], -1.0, 1.0);
      if (format.bitsPerSample == 8) {
        // 8-bit PCM is unsigned around 128: -1 gives 1, 0 gives 128 and 1 gives 255.
        data.push_back(static_cast<std::uint8_t>(std::lround(s * 127.0) + 128));
      } else {
        Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0))));
      }
    }
  }
  return platform::EncodeWave(platform::PcmFormatOf(static_cast<std::uint16_t>(format.channels),
                                                    static_cast<std::uint32_t>(format.sampleRate),
                                                    static_cast<std::uint16_t>(format.bitsPerSample)),
                              data);
}

void Normalise(StereoSignal& signal, double peak) {
  double loudest = 0;
  for (double s : signal.left) loudest = std::max(loudest, std::abs(s));
  for (double s : signal.right) loudest = std::max(loudest, std::abs(s));
  // A silent signal stays as it is, since no factor would reach the peak without dividing by zero.
  if (loudest <= 0) return;
  const double k = peak / loudest;
  for (double& s : signal.left) s *= k;
  for (double& s : signal.right) s *= k;
}

double StateVariableFilter::Step(double in, double cutoff) {
  // The cutoff is capped at a sixth of the rate, where f reaches 2·sin(π/6) = 1; at 44100 Hz that
  // cap is 7350 Hz.
  const double f = 2.0 * std::sin(3.14159265358979323846 * std::min(cutoff, rate_ / 6.0) / rate_);
  low_ += f * band_;
  const double high = in - low_ - damping_ * band_;
  band_ += f * high;
  return low_;
}

}  // namespace mediagen
