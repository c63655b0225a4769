// The headless music device: checks that a file is a Standard MIDI file, keeps
// the piece's length on the virtual clock, and traces what it is told to do.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/timed_sequencer.h"
#include "platform/virtual_time.h"

namespace platform {

class HeadlessSequencer final : public TimedSequencer, public VirtualTimeActor {
 public:
  explicit HeadlessSequencer(std::function<std::uint64_t()> now) : now_(std::move(now)) {}

  std::optional<std::uint64_t> NextActionTime() override { return NextEnd(); }
  void ActAt(std::uint64_t now) override { EndPieces(now); }

 protected:
  std::uint64_t Now() const override { return now_(); }

 private:
  std::function<std::uint64_t()> now_;
};

}  // namespace platform
