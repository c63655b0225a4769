#include "platform/headless/virtual_wave_out.h"

#include <algorithm>

namespace platform {

VirtualWaveOut::VirtualWaveOut(Config config, std::function<std::uint64_t()> now)
    : config_(std::move(config)), now_(std::move(now)) {}

VirtualWaveOut::~VirtualWaveOut() = default;

std::uint32_t VirtualWaveOut::DeviceCount() { return static_cast<std::uint32_t>(config_.devices.size()); }

std::uint32_t VirtualWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  if (config_.devices.empty()) return kWaveErrorBadDeviceId;
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(config_.devices.size())) return kWaveErrorBadDeviceId;
  const DeviceConfig& d = config_.devices[static_cast<std::size_t>(deviceId)];
  if (d.capsFail) return kWaveErrorGeneric;
  caps.productName = d.name.substr(0, 31);
  caps.support = d.synchronous ? kWaveCapsSync : 0;
  return kWaveOk;
}

std::uint32_t VirtualWaveOut::QueryFormat(int deviceId, const PcmFormat& format) {
  if (config_.devices.empty()) return kWaveErrorBadDeviceId;
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(config_.devices.size())) return kWaveErrorBadDeviceId;
  const DeviceConfig& d = config_.devices[static_cast<std::size_t>(deviceId)];
  if (std::find(d.refusedRates.begin(), d.refusedRates.end(), format.samplesPerSec) != d.refusedRates.end())
    return kWaveErrorBadFormat;
  return kWaveOk;
}

// TEMPORARY: opening a virtual device arrives with the mixer's output engine.
std::uint32_t VirtualWaveOut::Open(int, const PcmFormat&, WindowHandle, std::unique_ptr<WaveOutDevice>&) {
  return kWaveErrorNoDriver;
}

std::optional<std::uint64_t> VirtualWaveOut::NextActionTime() { return std::nullopt; }
void VirtualWaveOut::ActAt(std::uint64_t) {}

}  // namespace platform
