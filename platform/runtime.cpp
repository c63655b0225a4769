// The installed backend and the process-wide services built on it.
#include <memory>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/font.h"
#include "platform/sequencer.h"
#include "platform/trace.h"
#include "platform/wave_out.h"
#include "platform/window.h"

namespace platform {
namespace {

struct Runtime {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<EventLoop> loop;
};
// One backend and its loop for the whole process, empty until Install and again after Uninstall.
Runtime g_runtime;
// Each thread sees only the error its own last window call set.
thread_local std::uint32_t t_lastError = 0;

// Throws rather than handing out a runtime without a backend, so every service reached through it
// fails loudly before Install.
Runtime& Current() {
  if (!g_runtime.backend) throw std::logic_error("no platform backend installed");
  return g_runtime;
}

}  // namespace

// Only one backend at a time: a second Install throws until Uninstall, and the loop is built on
// the backend it serves.
void Install(std::unique_ptr<Backend> backend) {
  if (g_runtime.backend) throw std::logic_error("a platform backend is already installed");
  g_runtime.backend = std::move(backend);
  g_runtime.loop = std::make_unique<EventLoop>(*g_runtime.backend);
}

// Teardown runs in reverse of Install, the loop before the backend it was built on; it does
// nothing harmful when nothing is installed.
void Uninstall() {
  trace::SetSink(nullptr);
  g_runtime.loop.reset();
  g_runtime.backend.reset();
}

bool Installed() { return static_cast<bool>(g_runtime.backend); }
Backend& CurrentBackend() { return *Current().backend; }
EventLoop& Loop() { return *Current().loop; }

// Gives 0 rather than throwing when no backend is installed, so it may be read before Install or
// after Uninstall.
std::uint32_t TimeMs() { return g_runtime.backend ? g_runtime.backend->NowMs() : 0; }

void Sleep(std::uint32_t ms) {
  trace::Event("sleep").Int("ms", ms);
  Current().backend->SleepMs(ms);
}

WaveOutSystem& WaveOut() { return Current().backend->WaveOut(); }
FontEngine& Fonts() { return Current().backend->Fonts(); }
Sequencer& Music() { return Current().backend->Music(); }

// ---- window.h ---------------------------------------------------------------

std::uint32_t LastError() { return t_lastError; }

// An existing class keeps its procedure: a second registration under the same name fails with
// kErrorClassAlreadyExists, and success clears the thread's last error.
bool RegisterWindowClass(const std::string& className, WindowProc proc) {
  auto& classes = Loop().Classes();
  if (classes.count(className)) {
    t_lastError = kErrorClassAlreadyExists;
    return false;
  }
  classes[className] = std::move(proc);
  t_lastError = 0;
  return true;
}

bool UnregisterWindowClass(const std::string& className) {
  if (Loop().Classes().erase(className) == 0) {
    t_lastError = kErrorClassDoesNotExist;
    return false;
  }
  return true;
}

// An unknown class gives handle 0 and sets the last error; otherwise the loop makes the window
// with the class's procedure.
WindowHandle CreateHiddenWindow(const std::string& className) {
  auto& classes = Loop().Classes();
  auto it = classes.find(className);
  if (it == classes.end()) {
    t_lastError = kErrorClassDoesNotExist;
    return 0;
  }
  return Loop().AddWindow(it->second, nullptr);
}

// No backend and an unknown handle both report kErrorInvalidWindowHandle instead of throwing.
bool DestroyWindow(WindowHandle window) {
  if (!Installed() || !Loop().RemoveWindow(window)) {
    t_lastError = kErrorInvalidWindowHandle;
    return false;
  }
  return true;
}

bool IsWindow(WindowHandle window) { return Installed() && Loop().HasWindow(window); }

// Without a backend a post fails with false rather than throwing.
bool PostMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!Installed()) return false;
  return Loop().Post(window, msg, wParam, lParam);
}

// Every message gets the answer 0.
std::intptr_t DefWindowProc(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

}  // namespace platform
