// The headless backend's wave output: configurable devices that play written
// blocks on the virtual clock at the format's byte rate.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_time.h"
#include "platform/wave_out.h"

namespace platform {

class VirtualWaveOut final : public WaveOutSystem, public VirtualTimeActor {
 public:
  struct DeviceConfig {
    std::string name = "Virtual Wave Out";
    bool synchronous = false;                 // reported as kWaveCapsSync
    std::vector<std::uint32_t> refusedRates;  // formats at these rates are refused
    bool capsFail = false;                    // the capability query fails, as a broken driver's does
  };
  struct Config {
    std::vector<DeviceConfig> devices{DeviceConfig{}};
  };

  VirtualWaveOut(Config config, std::function<std::uint64_t()> now);
  ~VirtualWaveOut() override;

  std::uint32_t DeviceCount() override;
  std::uint32_t Caps(int deviceId, WaveOutCaps& caps) override;
  std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) override;
  std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                     std::unique_ptr<WaveOutDevice>& device) override;

  std::optional<std::uint64_t> NextActionTime() override;
  void ActAt(std::uint64_t now) override;

 private:
  Config config_;
  std::function<std::uint64_t()> now_;
};

}  // namespace platform
