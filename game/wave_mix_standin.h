// TEMPORARY: answers the form's three mixer calls until the real mixer component
// is in place. Waves are checked for being readable WAVE files; nothing sounds.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/types.h"

class EWaveMixError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MixWave;
using WaveHandle = MixWave*;

class TWaveMix {
 public:
  TWaveMix() = default;
  ~TWaveMix();
  WaveHandle OpenWave(const std::string& fileName);
  void FreeWave(WaveHandle wave);
  void PlayWave(std::int32_t channel, WaveHandle wave, platform::WindowHandle notifyControl, std::uint32_t flags,
                std::uint16_t loops);

  bool Activated = true;
  std::uint8_t Channels = 15;

 private:
  std::set<WaveHandle> live_;
};
