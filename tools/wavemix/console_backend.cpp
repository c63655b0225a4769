/*
 * Gives console programs a platform backed by the machine's steady clock and SDL wave output.
 * Waits block in poll on an eventfd that Wake counts up and on the program-ending descriptor. The
 * timeout is cut short to the wave output's next delivery, so finished blocks get looked for.
 * Windows, input and the screen do nothing, and asking for fonts or music throws.
 */
#include "tools/wavemix/console_backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/sdl/audio_output.h"
#include "platform/sdl/program_ending.h"
#include "platform/sdl/sdl_wave_out.h"

namespace wavemix_tool {

ConsoleBackend::ConsoleBackend()
    : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      audio_(std::make_unique<platform::AudioOutput>(platform::AudioOutput::Kind::kDevice)),
      wave_(std::make_unique<platform::SdlWaveOut>(*audio_)) {
  if (wakeFd_ < 0) throw std::runtime_error("cannot make the event loop's wake-up descriptor");
}

ConsoleBackend::~ConsoleBackend() {
  // The wave output was built on *audio_, so it goes first; the descriptor closes last.
  wave_.reset();
  audio_.reset();
  ::close(wakeFd_);
}

platform::WaveOutSystem& ConsoleBackend::WaveOut() { return *wave_; }

void ConsoleBackend::DeliverFinished() { wave_->DeliverFinished(); }

std::uint32_t ConsoleBackend::NowMs() {
  // Milliseconds since construction, wrapping in 32 bits; callers compare times through signed
  // differences.
  const auto elapsed = std::chrono::steady_clock::now() - origin_;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ConsoleBackend::SleepMs(std::uint32_t ms) { platform::ending::Sleep(ms); }

bool ConsoleBackend::WaitForEvents(std::optional<std::uint32_t> deadline) {
  if (const auto delivery = wave_->NextDeliveryMs()) {
    const std::uint32_t soon = NowMs() + *delivery;
    // The earlier of the two wins, even across a wrap: with deadline 1000, now 990 and a delivery
    // in 5 ms, 995 - 1000 is -5, so the wait ends at 995.
    if (!deadline || static_cast<std::int32_t>(soon - *deadline) < 0) deadline = soon;
  }
  int timeout = -1;
  // A deadline already past gives 0, so poll only looks; no deadline at all waits without limit.
  if (deadline) timeout = std::max(0, static_cast<int>(static_cast<std::int32_t>(*deadline - NowMs())));
  // A post, or the program being asked to end; the latter stays readable, so
  // every later wait returns at once too and the loop gets to see it.
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {platform::ending::WakeFd(), POLLIN, 0}};
  // Without a program-ending descriptor, only the wake-up one is watched.
  const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
  if (::poll(fds, count, timeout) > 0 && (fds[0].revents & POLLIN)) {
    std::uint64_t posts;
    // Reading resets the eventfd's counter, so one read takes any number of posts; the descriptor
    // is non-blocking, so a failed read cannot hang.
    [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &posts, sizeof posts);
  }
  return true;
}

void ConsoleBackend::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = ::write(wakeFd_, &one, sizeof one);
}

platform::FontEngine& ConsoleBackend::Fonts() { throw std::logic_error("a console program has no fonts"); }
platform::Sequencer& ConsoleBackend::Music() { throw std::logic_error("a console program plays no music"); }

}  // namespace wavemix_tool
