/*
 * Fans the GUI loop's two polls out over each open device: each posts its finished blocks, and the
 * soonest wait wins.
 */
#include "platform/polled_wave_out.h"

namespace platform {

void PolledWaveOut::DeliverFinished() {
  for (PolledWaveDevice* d : open_) d->DeliverFinished();
}

std::optional<std::uint32_t> PolledWaveOut::NextDeliveryMs() const {
  std::optional<std::uint32_t> soonest;
  for (const PolledWaveDevice* d : open_)
    if (const auto ms = d->NextDeliveryMs(); ms && (!soonest || *ms < *soonest)) soonest = ms;
  return soonest;
}

}  // namespace platform
