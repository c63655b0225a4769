// Unsigned 8-bit mono PCM at one rate, added as float stereo at another: how the
// wave device's blocks reach an output that plays at its own rate.
//
// Four-point cubic (Catmull-Rom) interpolation between source samples. The source
// is pulled one byte at a time, so the caller knows exactly how many bytes have
// gone in: that count is the device's position. A sample is heard three source
// samples after it is pulled (the interpolator's look-ahead, about 0.3 ms at
// 11025 a second). Equal rates pass samples through unchanged.
#pragma once
#include <cstdint>

namespace platform {

class PcmRateConverter {
 public:
  PcmRateConverter(std::uint32_t sourceRate, std::uint32_t outputRate)
      : step_((static_cast<std::uint64_t>(sourceRate) << 32) / outputRate) {}

  // Unsigned 8-bit sample to float: 128 is silence, 0 and 255 are full scale.
  static float Level(std::uint8_t sample) { return (static_cast<float>(sample) - 128.0f) * (1.0f / 128.0f); }

  // Adds `frames` frames to `stereo` (interleaved left, right). `pull()` gives the
  // next source sample as a float (0 for silence) each time the interpolator needs one.
  template <typename Pull>
  void AddTo(float* stereo, int frames, Pull&& pull) {
    for (int i = 0; i < frames; ++i) {
      const float t = static_cast<float>(phase_) * (1.0f / 4294967296.0f);
      const float y = h_[1] + 0.5f * t *
                                  (h_[2] - h_[0] +
                                   t * (2.0f * h_[0] - 5.0f * h_[1] + 4.0f * h_[2] - h_[3] +
                                        t * (3.0f * (h_[1] - h_[2]) + h_[3] - h_[0])));
      stereo[2 * i] += y;
      stereo[2 * i + 1] += y;
      phase_ += step_;
      while (phase_ >= kOne) {
        phase_ -= kOne;
        h_[0] = h_[1];
        h_[1] = h_[2];
        h_[2] = h_[3];
        h_[3] = pull();
      }
    }
  }

  // Whether the interpolator holds only silence: with nothing more to pull, adding
  // would add nothing.
  bool Quiet() const { return h_[0] == 0.0f && h_[1] == 0.0f && h_[2] == 0.0f && h_[3] == 0.0f; }

  // Forgets the samples in the interpolator (after a device reset).
  void Clear() {
    h_[0] = h_[1] = h_[2] = h_[3] = 0.0f;
    phase_ = 0;
  }

 private:
  static constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
  std::uint64_t step_;      // source samples per output frame, 32.32 fixed point
  std::uint64_t phase_ = 0;  // between h_[1] and h_[2]
  float h_[4] = {};         // the last four source samples, oldest first
};

}  // namespace platform
