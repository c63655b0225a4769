// The headless music device: checks that a file is a Standard MIDI file, keeps
// the piece's length on the virtual clock, and traces what it is told to do.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/sequencer.h"
#include "platform/virtual_time.h"

namespace platform {

class HeadlessSequencer final : public Sequencer, public VirtualTimeActor {
 public:
  explicit HeadlessSequencer(std::function<std::uint64_t()> now);

  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) override;
  std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) override;
  std::uint32_t Stop(std::uint32_t deviceId) override;
  std::uint32_t Close(std::uint32_t deviceId) override;
  std::string ErrorText(std::uint32_t code) override;

  std::optional<std::uint64_t> NextActionTime() override;
  void ActAt(std::uint64_t now) override;

  // The piece on a device, and whether it is sounding now (tests).
  bool Playing(std::uint32_t deviceId) const;

 private:
  struct Device {
    std::string path;
    std::uint64_t lengthMs = 0;
    std::optional<std::uint64_t> endsAt;  // set while playing
  };
  std::function<std::uint64_t()> now_;
  std::map<std::uint32_t, Device> devices_;
  std::uint32_t nextId_ = 1;
};

}  // namespace platform
