#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "platform/headless/headless_fonts.h"
#include "platform/headless/headless_sequencer.h"
#include "platform/widgets.h"

namespace platform {

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : options_(std::move(options)),
      wave_(std::make_unique<VirtualWaveOut>(options_.wave, [this] { return now_; })),
      fonts_(options_.fonts ? options_.fonts : std::make_shared<HeadlessFonts>()),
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
  if (driver_) driver_->DuringSleep(*this, from, to);
  RunActorsUntil(to);
}

void HeadlessBackend::Advance(std::uint64_t ms) { RunActorsUntil(now_ + ms); }

bool HeadlessBackend::WaitForEvents(std::optional<std::uint32_t> deadline) {
  if (!input_.empty()) return true;
  std::optional<std::uint64_t> wake;
  if (deadline) {
    const auto ahead = static_cast<std::int32_t>(*deadline - NowMs());
    wake = now_ + static_cast<std::uint64_t>(std::max(ahead, 0));
  }
  if (driver_) {
    const auto asked = driver_->Idle(*this, now_);
    if (!input_.empty()) return true;
    // A driver that queued nothing and asks for "now" again would spin: ignore that.
    if (asked && *asked > now_ && (!wake || *asked < *wake)) wake = *asked;
  }
  const auto actor = NextActorTime();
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

void HeadlessBackend::WindowShown(TopLevelWindow& window) { windows_.push_back(&window); }
void HeadlessBackend::WindowClosed(TopLevelWindow& window) { std::erase(windows_, &window); }
void HeadlessBackend::Present(TopLevelWindow&, Rect damaged) {
  ++presents_;
  lastDamaged_ = damaged;
}

FontEngine& HeadlessBackend::Fonts() { return *fonts_; }
Sequencer& HeadlessBackend::Music() { return *music_; }

void HeadlessBackend::AddActor(VirtualTimeActor* actor) { actors_.push_back(actor); }
void HeadlessBackend::RemoveActor(VirtualTimeActor* actor) { std::erase(actors_, actor); }

TopLevelWindow* HeadlessBackend::MainWindow() const {
  for (TopLevelWindow* w : windows_)
    if (w->WindowKind() == TopLevelWindow::Kind::kForm) return w;
  return nullptr;
}

TopLevelWindow* HeadlessBackend::OpenBox() const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if ((*it)->WindowKind() == TopLevelWindow::Kind::kMessageBox) return *it;
  return nullptr;
}

bool HeadlessBackend::ClickControl(TopLevelWindow& window, const std::string& controlName) {
  Control* c = window.Find(controlName);
  if (!c) return false;
  const Rect b = c->Bounds();
  InputEvent e;
  e.window = window.Handle();
  e.x = b.left + b.Width() / 2;
  e.y = b.top + b.Height() / 2;
  e.kind = InputEvent::Kind::kMouseDown;
  QueueInput(e);
  e.kind = InputEvent::Kind::kMouseUp;
  QueueInput(e);
  return true;
}

void HeadlessBackend::RequestClose(TopLevelWindow& window) {
  InputEvent e;
  e.kind = InputEvent::Kind::kCloseRequest;
  e.window = window.Handle();
  QueueInput(e);
}

void HeadlessBackend::PressKey(Key key) {
  TopLevelWindow* target = OpenBox();
  if (!target) target = MainWindow();
  if (!target) return;
  InputEvent e;
  e.window = target->Handle();
  e.key = key;
  e.kind = InputEvent::Kind::kKeyDown;
  QueueInput(e);
  e.kind = InputEvent::Kind::kKeyUp;
  QueueInput(e);
}

}  // namespace platform
