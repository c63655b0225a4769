#include "platform/event_loop.h"

#include <algorithm>
#include <optional>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/timer.h"
#include "platform/widgets.h"

namespace platform {
namespace {

// An error that leaves an event handler ends that event only: the application
// reports it in its error box and goes on, as desktop applications do.
template <typename F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

}  // namespace

EventLoop::EventLoop(Backend& backend) : backend_(backend) {}
EventLoop::~EventLoop() = default;

WindowHandle EventLoop::AddWindow(WindowProc proc, TopLevelWindow* topLevel) {
  const WindowHandle handle = nextHandle_;
  nextHandle_ += 4;
  windows_[handle] = WindowEntry{std::move(proc), topLevel};
  return handle;
}

bool EventLoop::RemoveWindow(WindowHandle window) {
  if (windows_.erase(window) == 0) return false;
  // Messages for a window that is gone are never delivered.
  std::lock_guard lock(postedMutex_);
  std::erase_if(posted_, [window](const Posted& p) { return p.window == window; });
  return true;
}

bool EventLoop::HasWindow(WindowHandle window) { return windows_.count(window) != 0; }

TopLevelWindow* EventLoop::TopLevel(WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.topLevel;
}

std::vector<TopLevelWindow*> EventLoop::TopLevels() {
  std::vector<TopLevelWindow*> out;
  for (auto& [handle, entry] : windows_)
    if (entry.topLevel) out.push_back(entry.topLevel);
  return out;
}

void EventLoop::WindowShown(TopLevelWindow& window) { shown_.push_back(&window); }
void EventLoop::WindowClosed(TopLevelWindow& window) { std::erase(shown_, &window); }

bool EventLoop::Post(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  // The window table is only changed on the GUI thread; a post from another thread
  // may race with a destroy, which RemoveWindow's purge and the check at dispatch cover.
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back({window, msg, wParam, lParam});
  }
  backend_.Wake();
  return true;
}

void EventLoop::AddTimer(Timer* timer) {
  timers_.push_back(timer);
  TimerChanged(timer);
}

void EventLoop::RemoveTimer(Timer* timer) { std::erase(timers_, timer); }

void EventLoop::TimerChanged(Timer* timer) { timer->due_ = backend_.NowMs() + timer->Period(); }

bool EventLoop::DispatchPosted() {
  Posted p;
  {
    std::lock_guard lock(postedMutex_);
    if (posted_.empty()) return false;
    p = posted_.front();
    posted_.pop_front();
  }
  auto it = windows_.find(p.window);
  if (it != windows_.end()) {
    WindowProc proc = it->second.proc;  // the procedure may destroy its own window
    Guarded([&] { proc(p.window, p.msg, p.wParam, p.lParam); });
  }
  return true;
}

bool EventLoop::DispatchInput() {
  backend_.TakeInput(inputScratch_);
  for (const InputEvent& e : inputScratch_) input_.push_back(e);
  inputScratch_.clear();
  if (input_.empty()) return false;
  const InputEvent e = input_.front();
  input_.pop_front();
  TopLevelWindow* target = TopLevel(e.window);
  // A disabled window (behind a modal box) takes no input: the event is dropped.
  if (target && target->Enabled()) Guarded([&] { target->HandleInput(e); });
  return true;
}

bool EventLoop::PaintOne() {
  for (auto& [handle, entry] : windows_) {
    if (entry.topLevel && entry.topLevel->Dirty()) {
      entry.topLevel->PaintNow();
      return true;
    }
  }
  return false;
}

bool EventLoop::TickOne() {
  const std::uint32_t now = backend_.NowMs();
  Timer* due = nullptr;
  for (Timer* t : timers_) {
    if (!t->enabled_ || static_cast<std::int32_t>(now - t->due_) < 0) continue;
    // The longest-overdue timer goes first, so that a fast timer cannot starve a slow one.
    if (!due || static_cast<std::int32_t>(t->due_ - due->due_) < 0) due = t;
  }
  if (!due) return false;
  // The next tick is a full period after this one is handled: missed ticks are not made up.
  due->due_ = now + due->Period();
  std::function<void()> tick = due->onTick_;
  if (tick) Guarded(tick);
  return true;
}

bool EventLoop::Step(bool mayWait) {
  backend_.DeliverFinished();
  if (DispatchPosted() || DispatchInput() || PaintOne() || TickOne()) return true;
  if (!mayWait || quit_) return false;
  std::optional<std::uint32_t> deadline;
  for (Timer* t : timers_) {
    if (!t->enabled_) continue;
    if (!deadline || static_cast<std::int32_t>(t->due_ - *deadline) < 0) deadline = t->due_;
  }
  if (!backend_.WaitForEvents(deadline)) {
    stalled_ = true;
    return false;
  }
  return true;
}

void EventLoop::Run() {
  while (!quit_ && !stalled_) Step(true);
  // The request to quit is used up: a later Run (a test's next act) starts afresh.
  quit_ = false;
  stalled_ = false;
}

void EventLoop::RunUntil(const std::function<bool()>& done) {
  ++modalDepth_;
  while (!done() && !quit_ && !stalled_) Step(true);
  --modalDepth_;
}

}  // namespace platform
