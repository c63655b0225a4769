// The sequencer of a program that plays without sound: every piece fails to open
// for want of a MIDI output, quietly, as on a machine without a synthesiser.
#pragma once
#include "platform/sequencer.h"

namespace platform {

class NoMusic final : public Sequencer {
 public:
  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) override;
  std::uint32_t Play(std::uint32_t, WindowHandle) override { return kSeqInvalidDevice; }
  std::uint32_t Stop(std::uint32_t) override { return kSeqInvalidDevice; }
  std::uint32_t Close(std::uint32_t) override { return kSeqInvalidDevice; }
};

}  // namespace platform
