// The browser backend: the form drawn on a <canvas> at a whole-number scale, the
// message boxes in a modal element over the page, input from the page's mouse,
// touch and keyboard events, the wave devices on Web Audio and the rendered music.
// The page has one thread; blocking waits (Sleep, the boxes' loops) give it back
// to the browser through Asyncify, so the game's code runs unchanged.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/player_seat.h"
#include "platform/shown_frame.h"

namespace platform {

class WebWaveOut;
class WebSequencer;

struct WebOptions {
  std::string glyphAtlas;            // the atlas file in the package; empty: block glyphs
  std::string musicUrl = "music/";   // where the rendered pieces are fetched, beside the page
  std::vector<std::string> musicOrder;  // the pieces (MIDI files), in the order the story plays them
};

class WebBackend final : public Backend, public PlayerSeat {
 public:
  explicit WebBackend(WebOptions options);
  ~WebBackend() override;

  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override;
  void Wake() override {}  // one thread: a post is seen at the loop's next turn
  void DeliverFinished() override;
  void TakeInput(std::vector<InputEvent>& out) override;
  void WindowShown(TopLevelWindow& window) override;
  void WindowClosed(TopLevelWindow& window) override;
  void Present(TopLevelWindow& window, Rect damaged) override;
  ScreenSize Screen() override;
  FontEngine& Fonts() override { return *fonts_; }
  WaveOutSystem& WaveOut() override;
  Sequencer& Music() override;
  PlayerSeat* Seat() override { return this; }

  // PlayerSeat: a seated player starts once the page can be heard; its input is
  // queued as the page's own events are.
  std::uint64_t Now() const override;
  bool InputWaiting() const override { return !input_.empty(); }

  // From the page's event handlers (web_input.cpp).
  void PointerDown(int canvas, double clientX, double clientY);
  void PointerUp(double clientX, double clientY);
  void KeyEvent(bool down, Key key, bool shift);
  void CloseBoxPressed();

 protected:
  bool Deliver(const InputEvent& event) override;
  bool PlayerMayAct() const override;
  void PlayerFinished() override;

 private:
  // The window a canvas shows: the form (0) or the newest box (1).
  TopLevelWindow* OnCanvas(int canvas) const;
  void Mouse(InputEvent::Kind kind, TopLevelWindow& window, int x, int y);
  void PresentWhole(TopLevelWindow& window);
  // Gives the page back to the browser for `ms` (0: just long enough for it to
  // handle what is waiting).
  void Yield(std::uint32_t ms);

  WebOptions options_;
  std::vector<TopLevelWindow*> windows_;  // shown, oldest first
  std::vector<InputEvent> input_;
  TopLevelWindow* pressedOn_ = nullptr;   // the window the mouse went down on
  std::vector<std::uint8_t> rgba_;        // a rectangle on its way to a canvas
  struct Shown {
    TopLevelWindow* window = nullptr;  // whose picture the canvas holds
    ShownFrame frame;
  };
  Shown shown_[2];                        // what each canvas holds
  std::unique_ptr<FontEngine> fonts_;
  std::unique_ptr<WebWaveOut> wave_;
  std::unique_ptr<WebSequencer> music_;
  double lastYield_ = 0;  // when the page was last given back, on the page clock
};

}  // namespace platform
