// A platform for programs without a window that play sound in real time: the
// machine's clock and sleep, an event loop that wakes when a message is posted
// and looks for finished wave blocks every few milliseconds while blocks are out,
// and SDL's wave output.
// There are no windows, input, fonts or music.
//
// Waits and sleeps end early once the program has been asked to end
// (platform::ending), so that its loop can stop the device and close it.
#pragma once
#include <chrono>
#include <memory>

#include "platform/backend.h"

namespace platform {
class AudioOutput;
class SdlWaveOut;
}  // namespace platform

namespace wavemix_tool {

class ConsoleBackend final : public platform::Backend {
 public:
  ConsoleBackend();
  ~ConsoleBackend() override;

  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override;
  void Wake() override;
  void DeliverFinished() override;
  void TakeInput(std::vector<platform::InputEvent>&) override {}
  void WindowShown(platform::TopLevelWindow&) override {}
  void WindowClosed(platform::TopLevelWindow&) override {}
  void Present(platform::TopLevelWindow&, platform::Rect) override {}
  platform::ScreenSize Screen() override { return {}; }
  platform::FontEngine& Fonts() override;
  platform::WaveOutSystem& WaveOut() override;
  platform::Sequencer& Music() override;

 private:
  const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  int wakeFd_ = -1;  // an eventfd: Wake adds to it from any thread, a wait drains it
  std::unique_ptr<platform::AudioOutput> audio_;
  std::unique_ptr<platform::SdlWaveOut> wave_;
};

}  // namespace wavemix_tool
