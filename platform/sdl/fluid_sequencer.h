// Music through FluidSynth with a General MIDI sound font.
#pragma once
#include <memory>
#include <string>

#include "platform/sequencer.h"

namespace platform {

class FluidSequencer final : public Sequencer {
 public:
  // `soundFont`: a path, or empty for the system's General MIDI sound font.
  explicit FluidSequencer(std::string soundFont);
  ~FluidSequencer() override;
  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) override;
  std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) override;
  std::uint32_t Stop(std::uint32_t deviceId) override;
  std::uint32_t Close(std::uint32_t deviceId) override;
  std::string ErrorText(std::uint32_t code) override;

 private:
  std::string soundFont_;
};

}  // namespace platform
