#include "platform/sdl/sdl_wave_out.h"

#include <SDL.h>

namespace platform {

// TEMPORARY: device list only; playing arrives with the mixer's output engine.
SdlWaveOut::SdlWaveOut() { SDL_InitSubSystem(SDL_INIT_AUDIO); }
SdlWaveOut::~SdlWaveOut() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::uint32_t SdlWaveOut::DeviceCount() {
  const int n = SDL_GetNumAudioDevices(0);
  return n > 0 ? static_cast<std::uint32_t>(n) : (SDL_GetCurrentAudioDriver() ? 1u : 0u);
}

std::uint32_t SdlWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  if (deviceId >= static_cast<int>(DeviceCount())) return kWaveErrorBadDeviceId;
  const char* name = deviceId >= 0 ? SDL_GetAudioDeviceName(deviceId, 0) : nullptr;
  caps.productName = std::string(name ? name : "Default Output").substr(0, 31);
  caps.support = 0;
  return kWaveOk;
}

std::uint32_t SdlWaveOut::QueryFormat(int, const PcmFormat& format) {
  return format.formatTag == 1 && format.bitsPerSample == 8 && format.channels == 1 ? kWaveOk : kWaveErrorBadFormat;
}

std::uint32_t SdlWaveOut::Open(int, const PcmFormat&, WindowHandle, std::unique_ptr<WaveOutDevice>&) {
  return kWaveErrorNoDriver;
}

}  // namespace platform
