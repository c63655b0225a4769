// Wave output on the page's Web Audio graph. One device, the page's speakers,
// plays the mixer's three rates; each written block becomes an audio buffer
// scheduled right after the one before it, so blocks play in order at the
// format's byte rate. Everything runs on the page's one thread: finished blocks
// are found, and their done messages posted, as the GUI loop goes round.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/polled_wave_out.h"

namespace platform {

class WebWaveDevice;

class WebWaveOut final : public PolledWaveOut {
 public:
  WebWaveOut() = default;
  ~WebWaveOut() override;
  WebWaveOut(const WebWaveOut&) = delete;
  WebWaveOut& operator=(const WebWaveOut&) = delete;

  std::uint32_t DeviceCount() override { return 1; }
  std::uint32_t Caps(int deviceId, WaveOutCaps& caps) override;
  std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) override;
  std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                     std::unique_ptr<WaveOutDevice>& device) override;

 private:
  friend class WebWaveDevice;
};

}  // namespace platform
