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

#include "platform/auto_player.h"
#include "platform/backend.h"
#include "platform/headless/virtual_wave_out.h"
#include "platform/virtual_time.h"

namespace platform {

class HeadlessSequencer;
class HeadlessBackend;

// The player of a headless run: makes input when the program is idle, and during
// a Sleep makes the input that a player would make meanwhile (it waits in the queue).
class HeadlessDriver {
 public:
  virtual ~HeadlessDriver() = default;
  // Nothing is queued or due at `now`: queue input, and say when to be asked again
  // (nothing: only when something else happens).
  virtual std::optional<std::uint64_t> Idle(HeadlessBackend& backend, std::uint64_t now) = 0;
  // The program sleeps from `from` to `to`.
  virtual void DuringSleep(HeadlessBackend& backend, std::uint64_t from, std::uint64_t to) {
    (void)backend, (void)from, (void)to;
  }
};

struct HeadlessOptions {
  VirtualWaveOut::Config wave;
  ScreenSize screen{1920, 1080};
  // The fonts to draw with; none: the block glyphs of HeadlessFonts, the same everywhere.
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

  // Virtual time, in ms since the backend was made (never wraps).
  std::uint64_t Now() const override { return now_; }
  // Lets virtual time pass as if the program were idle for `ms` (tests).
  void Advance(std::uint64_t ms);
  // Actors act on the virtual clock; they are not owned.
  void AddActor(VirtualTimeActor* actor);
  void RemoveActor(VirtualTimeActor* actor);

  // Input as the player would make it, delivered at the current virtual time.
  void QueueInput(const InputEvent& event);
  bool HasPendingInput() const { return !input_.empty(); }
  // The player; not owned. Without one, an idle loop with nothing due ends the run.
  void SetDriver(HeadlessDriver* driver) { driver_ = driver; }
  VirtualWaveOut& Wave() { return *wave_; }

  // Helpers for drivers: the first shown form, the open box, and input made by
  // clicking a control or the box's OK button, or pressing a key on the active window.
  TopLevelWindow* MainWindow() const override;
  TopLevelWindow* OpenBox() const override;
  bool ClickControl(TopLevelWindow& window, const std::string& controlName) override;
  void RequestClose(TopLevelWindow& window) override;
  void PressKey(Key key);

  // Windows the program has shown and not closed, oldest first.
  const std::vector<TopLevelWindow*>& Windows() const { return windows_; }
  // Frames presented so far (for tests that count repaints).
  std::uint64_t PresentCount() const { return presents_; }
  // The damaged rectangle of the latest Present (for tests of partial repaints).
  Rect LastDamaged() const { return lastDamaged_; }

 private:
  // Moves the clock forward to `target`, letting every actor act on the way.
  void RunActorsUntil(std::uint64_t target);
  std::optional<std::uint64_t> NextActorTime();

  HeadlessOptions options_;
  std::uint64_t now_ = 0;
  std::vector<VirtualTimeActor*> actors_;
  std::deque<InputEvent> input_;
  std::vector<TopLevelWindow*> windows_;
  std::uint64_t presents_ = 0;
  Rect lastDamaged_;
  std::unique_ptr<VirtualWaveOut> wave_;
  std::shared_ptr<FontEngine> fonts_;
  std::unique_ptr<HeadlessSequencer> music_;
  HeadlessDriver* driver_ = nullptr;
};

}  // namespace platform
