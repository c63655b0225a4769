#include "platform/sdl/sdl_wave_out.h"

#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kDefaultOutputName = "Default output";

bool PlayableFormat(const PcmFormat& f) {
  return f.formatTag == 1 && f.channels == 1 && f.bitsPerSample == 8 &&
         (f.samplesPerSec == 11025 || f.samplesPerSec == 22050 || f.samplesPerSec == 44100);
}

}  // namespace

std::string CutProductName(const std::string& name) {
  constexpr std::size_t kMax = 31;
  if (name.size() <= kMax) return name;
  std::size_t cut = kMax;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

SdlWaveOut::SdlWaveOut() { audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

SdlWaveOut::~SdlWaveOut() {
  if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlWaveOut::Devices() {
  std::vector<std::string> names;
  if (!audioReady_) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    names.emplace_back(name ? name : "");
  }
  // The system's default output goes first, as device 0. Drivers that cannot
  // list their devices still have the default one.
  char* defaultName = nullptr;
  SDL_AudioSpec spec;
  if (SDL_GetDefaultAudioInfo(&defaultName, &spec, 0) == 0 && defaultName) {
    auto it = std::find(names.begin(), names.end(), std::string(defaultName));
    if (it != names.end()) std::rotate(names.begin(), it, it + 1);
    else names.insert(names.begin(), std::string(defaultName));
    SDL_free(defaultName);
  } else if (names.empty()) {
    names.emplace_back(kDefaultOutputName);
  }
  return names;
}

bool SdlWaveOut::DeviceName(int deviceId, std::string& name) {
  std::vector<std::string> names = Devices();
  if (names.empty()) return false;
  if (deviceId == kWaveMapper || deviceId == 0) {
    name.clear();  // SDL opens its default output for a null name
    return true;
  }
  if (deviceId < 0 || deviceId >= static_cast<int>(names.size())) return false;
  name = names[static_cast<std::size_t>(deviceId)];
  return true;
}

std::uint32_t SdlWaveOut::DeviceCount() { return static_cast<std::uint32_t>(Devices().size()); }

std::uint32_t SdlWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  std::vector<std::string> names = Devices();
  if (names.empty()) return kWaveErrorBadDeviceId;
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(names.size())) return kWaveErrorBadDeviceId;
  caps.productName = CutProductName(names[static_cast<std::size_t>(deviceId)]);
  caps.support = 0;  // SDL plays from its own thread: never synchronous
  return kWaveOk;
}

std::uint32_t SdlWaveOut::QueryFormat(int deviceId, const PcmFormat& format) {
  const std::uint32_t count = DeviceCount();
  if (count == 0 || deviceId < kWaveMapper || deviceId >= static_cast<int>(count)) return kWaveErrorBadDeviceId;
  return PlayableFormat(format) ? kWaveOk : kWaveErrorBadFormat;
}

// Playing through SDL comes with the mixer's output engine.
std::uint32_t SdlWaveOut::Open(int, const PcmFormat&, WindowHandle, std::unique_ptr<WaveOutDevice>&) {
  return kWaveErrorNoDriver;
}

}  // namespace platform
