#include "tools/wavemix/console_backend.h"

#include <stdexcept>
#include <thread>

#include "platform/sdl/audio_output.h"
#include "platform/sdl/sdl_wave_out.h"

namespace wavemix_tool {

namespace {
// While blocks are out, finished ones are looked for this often.
constexpr std::int32_t kFinishedBlockPollMs = 5;
}  // namespace

ConsoleBackend::ConsoleBackend()
    : audio_(std::make_unique<platform::AudioOutput>(platform::AudioOutput::Kind::kDevice)),
      wave_(std::make_unique<platform::SdlWaveOut>(*audio_)) {}

ConsoleBackend::~ConsoleBackend() {
  wave_.reset();
  audio_.reset();
}

platform::WaveOutSystem& ConsoleBackend::WaveOut() { return *wave_; }

void ConsoleBackend::DeliverFinished() { wave_->DeliverFinished(); }

std::uint32_t ConsoleBackend::NowMs() {
  const auto elapsed = std::chrono::steady_clock::now() - origin_;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ConsoleBackend::SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ConsoleBackend::WaitForEvents(std::optional<std::uint32_t> deadline) {
  std::unique_lock lock(mutex_);
  if (wave_->Busy()) {
    const std::uint32_t soon = NowMs() + kFinishedBlockPollMs;
    if (!deadline || static_cast<std::int32_t>(soon - *deadline) < 0) deadline = soon;
  }
  if (deadline) {
    const auto ahead = static_cast<std::int32_t>(*deadline - NowMs());
    if (ahead > 0)
      woken_.wait_for(lock, std::chrono::milliseconds(ahead), [this] { return wakePending_; });
  } else {
    woken_.wait(lock, [this] { return wakePending_; });
  }
  wakePending_ = false;
  return true;
}

void ConsoleBackend::Wake() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  woken_.notify_one();
}

platform::FontEngine& ConsoleBackend::Fonts() { throw std::logic_error("a console program has no fonts"); }
platform::Sequencer& ConsoleBackend::Music() { throw std::logic_error("a console program plays no music"); }

}  // namespace wavemix_tool
