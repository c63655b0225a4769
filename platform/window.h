// Windows as message targets: classes, hidden windows, posted messages.
// Everything here runs on the GUI thread except PostMessage, which any thread may call.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace platform {

// A window procedure: (window, message, wParam, lParam) -> result.
using WindowProc = std::function<std::intptr_t(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t)>;

// Messages the layer itself defines or delivers.
constexpr std::uint32_t kMsgClose = 0x0010;        // a request to close a top-level window
constexpr std::uint32_t kMsgWaveOutDone = 0x03BD;  // a wave output block came back (wParam device, lParam block)

// LastError() codes.
constexpr std::uint32_t kErrorClassAlreadyExists = 1410;
constexpr std::uint32_t kErrorInvalidWindowHandle = 1400;
constexpr std::uint32_t kErrorClassDoesNotExist = 1411;

// Registers a window class. On failure returns false and LastError() tells why
// (kErrorClassAlreadyExists when the name is taken).
bool RegisterWindowClass(const std::string& className, WindowProc proc);
// Forgets a class (tests use this to start clean); false if there was none.
bool UnregisterWindowClass(const std::string& className);
// The error code of the last failed call of this header, per thread.
std::uint32_t LastError();

// Creates an invisible window of a registered class that only receives messages.
// Returns 0 (and sets LastError) when the class is unknown.
WindowHandle CreateHiddenWindow(const std::string& className);
// Destroys a window created here; pending messages for it are discarded.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// Queues a message for the window's procedure; thread-safe. It is dispatched by the
// GUI thread's message loop (the main loop or a modal box), never during Sleep.
// A post from another thread ends the loop's wait (on the real backend away from
// X11, where SDL's wait cannot safely be cut short, within about 100 ms).
// Always queues and returns true: another thread cannot safely ask whether a
// window exists. A message whose window is gone by dispatch time is dropped.
bool PostMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

// What a procedure returns for messages it does not handle.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace platform
