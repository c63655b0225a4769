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

namespace platform {

struct SdlOptions {
  int scale = 0;              // 0: the largest that fits the display comfortably
  std::string soundFont;      // empty: the system's General MIDI sound font
};

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(SdlOptions options);  // throws std::runtime_error when SDL cannot start
  ~SdlBackend() override;

  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override;
  void Wake() override;
  void TakeInput(std::vector<InputEvent>& out) override;
  void WindowShown(TopLevelWindow& window) override;
  void WindowClosed(TopLevelWindow& window) override;
  void Present(TopLevelWindow& window) override;
  ScreenSize Screen() override;
  FontEngine& Fonts() override;
  WaveOutSystem& WaveOut() override;
  Sequencer& Music() override;

  int Scale() const { return scale_; }
  // The status the program should end with: 0 for an ordinary ending, 1 when one
  // of its windows was destroyed by another program, 128 + N when signal N
  // (SIGTERM, SIGINT) asked it to end, as a shell reports a program a signal ended.
  int ExitStatus() const;

 private:
  struct NativeWindow;
  void Translate(const void* sdlEvent);
  NativeWindow* FindNative(std::uint32_t sdlWindowId);
  // Ending on request from outside: see program_ending.h.
  static std::optional<std::uint32_t> WithinEndingCheck(std::optional<std::uint32_t> deadline);
  void AfterEvents(bool allTaken);
  void WindowDestroyed(std::uintptr_t xid);

  SdlOptions options_;
  int scale_ = 1;
  std::uint32_t wakeEvent_ = 0;
  bool lostWindow_ = false;
  std::vector<InputEvent> input_;
  std::map<TopLevelWindow*, std::unique_ptr<NativeWindow>> natives_;
  std::unique_ptr<FontEngine> fonts_;
  std::unique_ptr<WaveOutSystem> wave_;
  std::unique_ptr<Sequencer> music_;
};

}  // namespace platform
