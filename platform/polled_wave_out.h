// The wave output of a backend whose blocks finish elsewhere (a sound card's
// thread, the page's audio clock) and whose done messages the GUI loop posts
// itself as it goes round: the open devices, asked in turn.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wave_out.h"

namespace platform {

class PolledWaveDevice : public WaveOutDevice {
 public:
  // GUI thread: posts the done message of every block that has come back since
  // the last call, in the order they came back.
  virtual void DeliverFinished() = 0;
  // How long the loop may wait before it calls DeliverFinished again, in ms: 0
  // when finished blocks are waiting, nothing when no block can finish.
  virtual std::optional<std::uint32_t> NextDeliveryMs() const = 0;
};

class PolledWaveOut : public WaveOutSystem {
 public:
  // Every open device's finished blocks, as PolledWaveDevice::DeliverFinished.
  void DeliverFinished();
  // The soonest of the open devices' NextDeliveryMs.
  std::optional<std::uint32_t> NextDeliveryMs() const;

 protected:
  // A device is asked from when it opens until it closes.
  void Opened(PolledWaveDevice& device) { open_.push_back(&device); }
  void Closed(PolledWaveDevice& device) { std::erase(open_, &device); }

 private:
  std::vector<PolledWaveDevice*> open_;
};

}  // namespace platform
