// What a backend supplies to the platform layer, and how one is installed.
// Only main.cpp and test fixtures construct backends; everything else reaches
// the installed services through the free functions of the other headers.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/types.h"

namespace platform {

class FontEngine;
class PlayerSeat;
class WaveOutSystem;
class Sequencer;
class TopLevelWindow;

struct ScreenSize {
  int width = 1024, height = 768;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Clock: see clock.h.
  virtual std::uint32_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;

  // Called by an idle loop: wait until input arrives, a message is posted or
  // `deadline` (an absolute NowMs value) passes. Returns false when nothing can
  // ever arrive again (a finished headless run), which ends the loop.
  virtual bool WaitForEvents(std::optional<std::uint32_t> deadline) = 0;
  // Any thread: a message was posted. A backend ends a WaitForEvents early if it
  // can do so safely from any thread; otherwise its waits are bounded so that
  // the post is seen within a short while (see PostMessage).
  virtual void Wake() = 0;
  // GUI thread, at every turn of the loop: posts the messages of work that the
  // backend's own threads have finished (wave blocks played), so that they are
  // dispatched on this thread like any other. Those threads never post.
  virtual void DeliverFinished() {}
  // Moves the input that has arrived into `out`, oldest first.
  virtual void TakeInput(std::vector<InputEvent>& out) = 0;

  // Top-level windows: shown, closed, and their framebuffers presented. Outside
  // `damaged` the frame is as it was at the window's previous Present.
  virtual void WindowShown(TopLevelWindow& window) = 0;
  virtual void WindowClosed(TopLevelWindow& window) = 0;
  virtual void Present(TopLevelWindow& window, Rect damaged) = 0;
  virtual ScreenSize Screen() = 0;

  virtual FontEngine& Fonts() = 0;
  virtual WaveOutSystem& WaveOut() = 0;
  virtual Sequencer& Music() = 0;

  // Where a player sits (player_seat.h); nothing for a backend without input.
  virtual PlayerSeat* Seat() { return nullptr; }
  // Why no sound output could be opened, in the audio system's words; empty
  // when it could, or when nobody tried.
  virtual std::string AudioFailure() const { return {}; }
  // The status the program should end with when something outside it ended it
  // (a signal, a window destroyed by another program); 0 otherwise.
  virtual int ExitStatus() const { return 0; }
};

// Installs `backend` as the process's platform (with a fresh event loop, window
// table and class table). One at a time; Uninstall tears it down.
void Install(std::unique_ptr<Backend> backend);
void Uninstall();
bool Installed();
Backend& CurrentBackend();

}  // namespace platform
