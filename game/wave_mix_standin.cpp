/*
 * Opens wave files only after checking their header. Every handle it gives out goes into live_, so
 * FreeWave can refuse one it never gave or already freed, and the destructor deletes the ones
 * still open. PlayWave only checks its arguments.
 */
#include "game/wave_mix_standin.h"

#include <array>
#include <cstring>
#include <fstream>

struct MixWave {
  std::string name;
};

TWaveMix::~TWaveMix() {
  for (WaveHandle w : live_) delete w;
}

WaveHandle TWaveMix::OpenWave(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EWaveMixError("Failed to open wave file " + fileName);
  std::array<char, 12> head{};
  in.read(head.data(), head.size());
  // A WAVE file begins with "RIFF", a four-byte size, then "WAVE"; a file shorter than 12 bytes
  // fails here.
  if (in.gcount() != 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0)
    throw EWaveMixError("This is not a WAVE file");
  auto* w = new MixWave{fileName};
  live_.insert(w);
  return w;
}

void TWaveMix::FreeWave(WaveHandle wave) {
  if (!wave || !live_.count(wave)) throw EWaveMixError("The given pointer was not valid");
  live_.erase(wave);
  delete wave;
}

void TWaveMix::PlayWave(std::int32_t channel, WaveHandle wave, platform::WindowHandle, std::uint32_t, std::uint16_t) {
  if (!wave) throw EWaveMixError("nil wave pointer passed to WaveMixPlay!");
  if (channel < 0 || channel > 3) throw EWaveMixError("The specified channel was not open");
}
