/*
 * Runs headless on a virtual clock that moves only when the program sleeps or waits. The clock
 * advances by stepping the registered actors (the virtual wave output and the sequencer, both of
 * which read now_ through lambdas) to each of their next action times in order. Queued input is
 * handed over whole by TakeInput. Presenting only counts frames and records the damaged rectangle.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "platform/block_fonts.h"
#include "platform/headless/headless_sequencer.h"

namespace platform {

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : options_(std::move(options)),
      wave_(std::make_unique<VirtualWaveOut>(options_.wave, [this] { return now_; })),
      fonts_(options_.fonts ? options_.fonts : std::make_shared<BlockFonts>()),
      music_(std::make_unique<HeadlessSequencer>([this] { return now_; })) {
  AddActor(wave_.get());
  AddActor(music_.get());
}

HeadlessBackend::~HeadlessBackend() = default;

std::uint32_t HeadlessBackend::NowMs() { return static_cast<std::uint32_t>(now_); }

std::optional<std::uint64_t> HeadlessBackend::NextActorTime() {
  std::optional<std::uint64_t> next;
  for (VirtualTimeActor* a : actors_)
    if (auto t = a->NextActionTime(); t && (!next || *t < *next)) next = t;
  return next;
}

// Repeatedly moves the clock to the earliest action time not past the target, and every actor that
// is due then acts. Iterating over a copy keeps the loop intact if the actor list changes inside
// ActAt. With actors due at 5 and 12 and a target of 10, they act at 5 and the clock ends at 10.
void HeadlessBackend::RunActorsUntil(std::uint64_t target) {
  for (;;) {
    const auto next = NextActorTime();
    if (!next || *next > target) break;
    now_ = std::max(now_, *next);
    for (VirtualTimeActor* a : std::vector<VirtualTimeActor*>(actors_))
      if (auto t = a->NextActionTime(); t && *t <= now_) a->ActAt(now_);
  }
  now_ = std::max(now_, target);
}

void HeadlessBackend::SleepMs(std::uint32_t ms) {
  const std::uint64_t from = now_, to = now_ + ms;
  PlayerDuringSleep(from, to);
  RunActorsUntil(to);
}

void HeadlessBackend::Advance(std::uint64_t ms) { RunActorsUntil(now_ + ms); }

bool HeadlessBackend::WaitForEvents(std::optional<std::uint32_t> deadline) {
  if (!input_.empty()) return true;
  deadline = AskPlayer(deadline);
  if (!input_.empty()) return true;
  std::optional<std::uint64_t> wake;
  if (deadline) {
    // The difference is taken in 32 bits and read as signed, so wrapping is handled. A deadline
    // already passed (100 against a clock at 130 gives -30) clamps to waking now.
    const auto ahead = static_cast<std::int32_t>(*deadline - NowMs());
    wake = now_ + static_cast<std::uint64_t>(std::max(ahead, 0));
  }
  const auto actor = NextActorTime();
  // An actor due no later than the wake time runs first, and the call returns at once so the loop
  // can react to it.
  if (actor && (!wake || *actor <= *wake)) {
    RunActorsUntil(std::max(*actor, now_));
    return true;
  }
  if (!wake) return false;  // nothing can ever happen again
  RunActorsUntil(*wake);
  return true;
}

void HeadlessBackend::TakeInput(std::vector<InputEvent>& out) {
  out.insert(out.end(), input_.begin(), input_.end());
  input_.clear();
}

void HeadlessBackend::QueueInput(const InputEvent& event) { input_.push_back(event); }

void HeadlessBackend::WindowShown(TopLevelWindow&) {}
void HeadlessBackend::WindowClosed(TopLevelWindow&) {}
void HeadlessBackend::Present(TopLevelWindow&, Rect damaged) {
  ++presents_;
  lastDamaged_ = damaged;
}

FontEngine& HeadlessBackend::Fonts() { return *fonts_; }
Sequencer& HeadlessBackend::Music() { return *music_; }

void HeadlessBackend::AddActor(VirtualTimeActor* actor) { actors_.push_back(actor); }
void HeadlessBackend::RemoveActor(VirtualTimeActor* actor) { std::erase(actors_, actor); }

bool HeadlessBackend::Deliver(const InputEvent& event) {
  QueueInput(event);
  return true;
}

}  // namespace platform
