// Wave output through SDL2's audio devices.
#pragma once
#include "platform/wave_out.h"

namespace platform {

class SdlWaveOut final : public WaveOutSystem {
 public:
  SdlWaveOut();
  ~SdlWaveOut() override;
  std::uint32_t DeviceCount() override;
  std::uint32_t Caps(int deviceId, WaveOutCaps& caps) override;
  std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) override;
  std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                     std::unique_ptr<WaveOutDevice>& device) override;
};

}  // namespace platform
