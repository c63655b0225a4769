// The deterministic backend: no display, no sound card. A virtual millisecond
// clock that only moves when the program sleeps or waits, input queued by tests or
// a script, a virtual wave device, and a trace of what a player would see and hear.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/virtual_wave_out.h"
#include "platform/player_seat.h"
#include "platform/virtual_time.h"

namespace platform {

class HeadlessSequencer;

struct HeadlessOptions {
  VirtualWaveOut::Config wave;
  ScreenSize screen{1920, 1080};
  // The fonts to draw with; none: the block glyphs of BlockFonts, the same everywhere.
  std::shared_ptr<FontEngine> fonts;
};

class HeadlessBackend final : public Backend, public PlayerSeat {
 public:
  explicit HeadlessBackend(HeadlessOptions options = {});
  ~HeadlessBackend() override;

  // Backend
  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override;
  void Wake() override {}
  void TakeInput(std::vector<InputEvent>& out) override;
  void WindowShown(TopLevelWindow& window) override;
  void WindowClosed(TopLevelWindow& window) override;
  void Present(TopLevelWindow& window, Rect damaged) override;
  ScreenSize Screen() override { return options_.screen; }
  FontEngine& Fonts() override;
  WaveOutSystem& WaveOut() override { return *wave_; }
  Sequencer& Music() override;
  PlayerSeat* Seat() override { return this; }

  // Virtual time, in ms since the backend was made (never wraps).
  std::uint64_t Now() const override { return now_; }
  // Lets virtual time pass as if the program were idle for `ms` (tests).
  void Advance(std::uint64_t ms);
  // Actors act on the virtual clock; they are not owned.
  void AddActor(VirtualTimeActor* actor);
  void RemoveActor(VirtualTimeActor* actor);

  // Input as the player would make it, delivered at the current virtual time.
  void QueueInput(const InputEvent& event);
  // PlayerSeat: a seated player (SetPlayer) is asked whenever the program waits.
  // Without one, an idle loop with nothing due ends the run.
  bool InputWaiting() const override { return !input_.empty(); }
  VirtualWaveOut& Wave() { return *wave_; }

  // Frames presented so far (for tests that count repaints).
  std::uint64_t PresentCount() const { return presents_; }
  // The damaged rectangle of the latest Present (for tests of partial repaints).
  Rect LastDamaged() const { return lastDamaged_; }

 protected:
  bool Deliver(const InputEvent& event) override;

 private:
  // Moves the clock forward to `target`, letting every actor act on the way.
  void RunActorsUntil(std::uint64_t target);
  std::optional<std::uint64_t> NextActorTime();

  HeadlessOptions options_;
  std::uint64_t now_ = 0;
  std::vector<VirtualTimeActor*> actors_;
  std::deque<InputEvent> input_;
  std::uint64_t presents_ = 0;
  Rect lastDamaged_;
  std::unique_ptr<VirtualWaveOut> wave_;
  std::shared_ptr<FontEngine> fonts_;
  std::unique_ptr<HeadlessSequencer> music_;
};

}  // namespace platform
