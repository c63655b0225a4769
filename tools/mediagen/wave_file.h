// PCM WAVE encoding and the few signal-processing blocks the sound effects
// are synthesised from.
#pragma once

#include <cstdint>
#include <vector>

namespace mediagen {

struct PcmFormat {
  int bitsPerSample;  // 8 (unsigned) or 16 (signed little-endian)
  int channels;       // 1 or 2
  int sampleRate;
};

// A sound at its final sample rate, samples in [-1, 1]. Mono formats take the
// left channel only.
struct StereoSignal {
  std::vector<double> left, right;
  std::size_t Frames() const { return left.size(); }
};

// RIFF/WAVE with a 16-byte PCM "fmt " chunk followed by the "data" chunk.
std::vector<std::uint8_t> EncodeWave(const PcmFormat& format, const StereoSignal& signal);

// Scales both channels so the loudest sample reaches `peak`.
void Normalise(StereoSignal& signal, double peak);

// Chamberlin state-variable filter; keep the cutoff below a sixth of the rate.
class StateVariableFilter {
 public:
  StateVariableFilter(double sampleRate, double damping) : rate_(sampleRate), damping_(damping) {}
  // Processes one sample at `cutoff` Hz; returns the low-pass output and
  // leaves the band-pass one in Band().
  double Step(double in, double cutoff);
  double Band() const { return band_; }

 private:
  double rate_, damping_;
  double low_ = 0, band_ = 0;
};

}  // namespace mediagen
