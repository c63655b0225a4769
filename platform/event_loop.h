// The GUI thread's message loop, shared by every backend so that all of them keep
// the same rules:
//  - posted messages first, then input, then repaints, then timer ticks;
//  - a timer that is due ticks once when nothing else waits; ticks never pile up
//    and no timer ticks faster than every 10 ms;
//  - input meant for a disabled window (the main window behind a modal box) is
//    dropped when its turn comes, not kept;
//  - nothing at all happens during Sleep: what arrives waits in the queues.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/window.h"

namespace platform {

class Backend;
class TopLevelWindow;
class Timer;

class EventLoop {
 public:
  explicit EventLoop(Backend& backend);
  ~EventLoop();

  // Window table: message procedures, and the top-level window behind a handle.
  WindowHandle AddWindow(WindowProc proc, TopLevelWindow* topLevel);
  bool RemoveWindow(WindowHandle window);
  bool HasWindow(WindowHandle window);
  TopLevelWindow* TopLevel(WindowHandle window);
  std::vector<TopLevelWindow*> TopLevels();
  // The top-level windows shown and not yet closed, oldest first: what a player
  // sees, whichever backend shows them.
  const std::vector<TopLevelWindow*>& ShownWindows() const { return shown_; }
  void WindowShown(TopLevelWindow& window);
  void WindowClosed(TopLevelWindow& window);

  bool Post(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
  std::map<std::string, WindowProc>& Classes() { return classes_; }

  void AddTimer(Timer* timer);
  void RemoveTimer(Timer* timer);
  void TimerChanged(Timer* timer);

  // Runs until Quit() (or until the backend says nothing more can happen).
  void Run();
  // Runs a nested loop until `done` returns true, Quit() is called, or nothing more
  // can happen. Used by modal boxes.
  void RunUntil(const std::function<bool()>& done);
  // Does one unit of work if one is ready; with `mayWait`, waits for one first.
  // Returns false when nothing was done.
  bool Step(bool mayWait);

  void Quit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }
  // Nesting depth of modal loops (0 in the main loop).
  int ModalDepth() const { return modalDepth_; }

 private:
  struct Posted {
    WindowHandle window;
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  struct WindowEntry {
    WindowProc proc;
    TopLevelWindow* topLevel = nullptr;
  };

  bool DispatchPosted();
  bool DispatchInput();
  bool PaintOne();
  bool TickOne();

  Backend& backend_;
  std::mutex postedMutex_;
  std::deque<Posted> posted_;
  std::deque<InputEvent> input_;
  std::vector<InputEvent> inputScratch_;
  std::map<WindowHandle, WindowEntry> windows_;
  std::map<std::string, WindowProc> classes_;
  std::vector<Timer*> timers_;
  std::vector<TopLevelWindow*> shown_;
  WindowHandle nextHandle_ = 0x100;
  bool quit_ = false;
  bool stalled_ = false;
  int modalDepth_ = 0;
};

// The installed loop.
EventLoop& Loop();

}  // namespace platform
