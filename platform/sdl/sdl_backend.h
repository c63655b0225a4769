// The real backend: SDL2 windows showing our framebuffers at an integer scale,
// SDL input, SDL audio output, FreeType text and FluidSynth music.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/player_seat.h"

namespace platform {

class AudioOutput;
class FluidSequencer;
class SdlWaveOut;

struct SdlOptions {
  int scale = 0;              // 0: the largest that fits the display comfortably
  std::string soundFont;      // empty: the system's General MIDI sound font
  bool sound = true;          // false: a silent output on the real clock, and no music
  bool fullscreen = false;    // the main window starts fullscreen (F11 and Alt+Enter switch)
};

class SdlBackend final : public Backend, public PlayerSeat {
 public:
  explicit SdlBackend(SdlOptions options);  // throws std::runtime_error when SDL cannot start
  ~SdlBackend() override;

  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override;
  void Wake() override;
  void DeliverFinished() override;
  void TakeInput(std::vector<InputEvent>& out) override;
  void WindowShown(TopLevelWindow& window) override;
  void WindowClosed(TopLevelWindow& window) override;
  void Present(TopLevelWindow& window, Rect damaged) override;
  ScreenSize Screen() override;
  FontEngine& Fonts() override;
  WaveOutSystem& WaveOut() override;
  Sequencer& Music() override;
  PlayerSeat* Seat() override { return this; }

  int Scale() const { return scale_; }
  // Why the wave output could not be opened, in the audio system's words; empty
  // when it could (or nobody tried).
  std::string AudioFailure() const override;
  // The status the program should end with: 0 for an ordinary ending, 1 when one
  // of its windows was destroyed by another program, 128 + N when signal N
  // (SIGTERM, SIGINT) asked it to end, as a shell reports a program a signal ended.
  int ExitStatus() const override;

  // PlayerSeat (sdl_player_seat.cpp): a seated player is asked whenever the
  // program waits for input, and its input arrives as SDL events, as a person's does.
  std::uint64_t Now() const override;
  bool InputWaiting() const override;

 protected:
  bool Deliver(const InputEvent& event) override;

 private:
  struct NativeWindow;
  // Where a window's picture lies on its surface: the scale and the top left.
  struct Placement {
    int scale = 1, x = 0, y = 0;
    bool operator==(const Placement&) const = default;
  };
  Placement PlacementOf(TopLevelWindow& window) const;
  // Throws when SDL could only start a video driver that shows nothing.
  void RefuseInvisibleDisplay();
  // Without --scale: the largest whole scale at which `form` fits the screen comfortably.
  void ChooseScale(const TopLevelWindow& form);
  // Switches the main window between the desktop's fullscreen and its own size.
  void ToggleFullscreen(NativeWindow& native);
  void Translate(const void* sdlEvent);
  NativeWindow* FindNative(std::uint32_t sdlWindowId);
  // Ending on request from outside: see program_ending.h.
  void AfterEvents(bool allTaken);
  void WindowDestroyed(std::uintptr_t xid);
  void DrainWakePipe();
  std::uint32_t NativeWindowId(TopLevelWindow& window);  // 0 when it has no native window

  SdlOptions options_;
  int scale_ = 1;
  bool scaleChosen_ = false;  // the first form has chosen the scale
  bool lostWindow_ = false;
  int wakePipe_[2] = {-1, -1};  // Wake() writes, WaitForEvents watches
  std::vector<InputEvent> input_;
  std::map<TopLevelWindow*, std::unique_ptr<NativeWindow>> natives_;
  std::unique_ptr<FontEngine> fonts_;
  std::unique_ptr<AudioOutput> audio_;  // shared by the effects and the music
  std::unique_ptr<SdlWaveOut> wave_;
  std::unique_ptr<Sequencer> music_;
  FluidSequencer* fluid_ = nullptr;     // music_, when it is FluidSynth
};

}  // namespace platform
