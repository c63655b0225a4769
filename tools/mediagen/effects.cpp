// The sound effects, synthesised sample by sample. They are stored in a
// spread of PCM formats (8 and 16 bits, mono and stereo, 11025 to 44100 Hz)
// so that every conversion path of the game's wave loader is used.
#include <cmath>
#include <functional>
#include <string>

#include "canvas.h"
#include "media.h"
#include "wave_file.h"

namespace mediagen {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

StereoSignal Silence(const PcmFormat& f, double seconds) {
  const auto n = static_cast<std::size_t>(seconds * f.sampleRate);
  return {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
}

double Time(const PcmFormat& f, std::size_t i) { return double(i) / f.sampleRate; }

// Soft start over `attack` seconds, exponential fall with time constant `decay`.
double Envelope(double t, double attack, double decay) {
  const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  return rise * std::exp(-t / decay);
}

// A short, dry tick: a fast-decaying tone with a breath of noise.
StereoSignal Click(const PcmFormat& f) {
  StereoSignal s = Silence(f, 0.03);
  XorShift rng(1);
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    s.left[i] = (0.7 * std::sin(kTwoPi * 1750 * t) + 0.3 * rng.Signed()) * Envelope(t, 0.0005, 0.006);
  }
  s.right = s.left;
  Normalise(s, 0.6);
  return s;
}

// A soft rising two-tone blip for turning a page.
StereoSignal PageBlip(const PcmFormat& f) {
  StereoSignal s = Silence(f, 0.14);
  double phase = 0;
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    const double freq = t < 0.05 ? 660 : 990;
    phase += kTwoPi * freq / f.sampleRate;
    s.left[i] = (std::sin(phase) + 0.25 * std::sin(2 * phase)) * Envelope(t, 0.004, 0.045);
  }
  s.right = s.left;
  Normalise(s, 0.45);
  return s;
}

// Wind rushing past from left to right: band-passed noise with a sweeping centre.
StereoSignal Whoosh(const PcmFormat& f) {
  StereoSignal s = Silence(f, 0.7);
  XorShift rng(3);
  StateVariableFilter filter(f.sampleRate, 0.35);
  const double length = 0.7;
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i), u = t / length;
    const double cutoff = 300 + 2700 * std::sin(3.14159 * u);
    filter.Step(rng.Signed(), cutoff);
    const double v = filter.Band() * std::pow(std::sin(3.14159 * u), 2);
    s.left[i] = v * (1 - u);
    s.right[i] = v * u;
  }
  Normalise(s, 0.7);
  return s;
}

// A heavy hit: a falling low thump under a short burst of noise.
StereoSignal Impact(const PcmFormat& f) {
  StereoSignal s = Silence(f, 0.6);
  XorShift rng(4);
  StateVariableFilter l(f.sampleRate, 0.7), r(f.sampleRate, 0.7);
  double phase = 0;
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    phase += kTwoPi * (40 + 110 * std::exp(-t / 0.05)) / f.sampleRate;
    const double thump = std::sin(phase) * Envelope(t, 0.002, 0.16);
    const double cut = 600 + 2500 * std::exp(-t / 0.03);
    s.left[i] = thump + 0.6 * l.Step(rng.Signed(), cut) * Envelope(t, 0.001, 0.06);
    s.right[i] = thump + 0.6 * r.Step(rng.Signed(), cut) * Envelope(t, 0.001, 0.06);
  }
  Normalise(s, 0.85);
  return s;
}

// Two knocks of wood, high then low ("ka-tan").
StereoSignal Clack(const PcmFormat& f) {
  StereoSignal s = Silence(f, 0.25);
  XorShift rng(5);
  struct Knock { double at, freq, decay; };
  const Knock knocks[] = {{0.0, 1250, 0.012}, {0.085, 760, 0.03}};
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    double v = 0;
    for (const Knock& k : knocks) {
      if (t < k.at) continue;
      const double u = t - k.at;
      v += (std::sin(kTwoPi * k.freq * u) + 0.4 * std::sin(kTwoPi * k.freq * 2.3 * u)) *
               Envelope(u, 0.0005, k.decay) +
           0.3 * rng.Signed() * Envelope(u, 0, 0.003);
    }
    s.left[i] = v;
  }
  s.right = s.left;
  Normalise(s, 0.8);
  return s;
}

// The great blast: a deep boom, a roar whose brightness falls away, crackles.
StereoSignal Explosion(const PcmFormat& f) {
  StereoSignal s = Silence(f, 2.3);
  XorShift rng(6);
  StateVariableFilter l(f.sampleRate, 0.9), r(f.sampleRate, 0.9);
  double phase = 0;
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    phase += kTwoPi * (28 + 40 * std::exp(-t / 0.3)) / f.sampleRate;
    const double boom = std::sin(phase) * Envelope(t, 0.004, 0.5);
    const double cut = 180 + 3200 * std::exp(-t / 0.25);
    const double roar = Envelope(t, 0.003, 0.55);
    double crackle = 0;
    if (t < 1.2 && rng.Below(900) == 0) crackle = rng.Signed() * (1.2 - t);
    s.left[i] = boom + roar * 1.4 * l.Step(rng.Signed(), cut) + crackle;
    s.right[i] = boom + roar * 1.4 * r.Step(rng.Signed(), cut) - crackle;
  }
  Normalise(s, 0.92);
  return s;
}

// Far away: only the lowest part of a blast arrives, swelling and fading.
StereoSignal DistantRumble(const PcmFormat& f) {
  StereoSignal s = Silence(f, 2.0);
  XorShift rng(7);
  StateVariableFilter lp(f.sampleRate, 1.0), lp2(f.sampleRate, 1.0);
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    const double swell = std::min(1.0, t / 0.35) * std::exp(-std::max(0.0, t - 0.35) / 0.5);
    s.left[i] = lp2.Step(lp.Step(rng.Signed(), 140), 110) * swell;
  }
  s.right = s.left;
  Normalise(s, 0.75);
  return s;
}

// Thunder: a sharp crack, then rolls of rumble that die away.
StereoSignal Thunder(const PcmFormat& f) {
  StereoSignal s = Silence(f, 2.5);
  XorShift rng(8);
  StateVariableFilter l(f.sampleRate, 0.8), r(f.sampleRate, 0.8);
  const double rolls[] = {0.0, 0.35, 0.8, 1.3};
  for (std::size_t i = 0; i < s.Frames(); ++i) {
    const double t = Time(f, i);
    double amp = 0;
    for (int k = 0; k < 4; ++k)
      if (t >= rolls[k]) amp += Envelope(t - rolls[k], 0.02, 0.25) * (1.0 - 0.2 * k);
    const double crack = t < 0.06 ? rng.Signed() * (1 - t / 0.06) : 0;
    const double cut = 250 + 1500 * std::exp(-t / 0.2);
    s.left[i] = amp * l.Step(rng.Signed(), cut) * 1.5 + crack;
    s.right[i] = amp * r.Step(rng.Signed(), cut * 0.9) * 1.5 + crack * 0.8;
  }
  Normalise(s, 0.9);
  return s;
}

struct EffectRecipe {
  const char* name;
  PcmFormat format;
  std::function<StereoSignal(const PcmFormat&)> synthesise;
};

}  // namespace

std::vector<MediaFile> GenerateSoundEffects() {
  const EffectRecipe recipes[] = {
      {"1", {8, 1, 11025}, Click},
      {"2", {16, 1, 22050}, PageBlip},
      {"3", {16, 2, 44100}, Whoosh},
      {"4", {8, 2, 22050}, Impact},
      {"katan", {16, 1, 11025}, Clack},
      {"baku", {16, 2, 22050}, Explosion},
      {"baku2", {8, 1, 44100}, DistantRumble},
      {"kaminari", {16, 2, 11025}, Thunder},
  };
  std::vector<MediaFile> files;
  for (const EffectRecipe& r : recipes)
    files.push_back({std::string("dat/") + r.name + ".wav", EncodeWave(r.format, r.synthesise(r.format))});
  return files;
}

}  // namespace mediagen
