#include "platform/sdl/x11_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#endif

namespace platform::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct RecordedError {
  unsigned char code = 0;
  unsigned char request = 0;
};

// The handler only records: it runs inside Xlib, where nothing may print through
// our streams or make requests. The GUI thread reports afterwards.
Display* g_display = nullptr;
std::array<RecordedError, 16> g_recorded;
int g_recordedCount = 0;
std::bitset<256> g_reported;

int OnProtocolError(Display* display, XErrorEvent* error) {
  g_display = display;
  if (g_recordedCount < static_cast<int>(g_recorded.size()))
    g_recorded[static_cast<std::size_t>(g_recordedCount++)] = {error->error_code, error->request_code};
  return 0;
}

// Xlib ends the process when this returns, through exit(), which would run our
// teardown (SDL's included) on a dead connection: end here instead.
int OnConnectionLost(Display*) {
  static const char kLine[] = "orvan4: the display connection was lost\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

// The display and window behind an SDL window on X11.
bool Native(SDL_Window* window, Display*& display, Window& id) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  id = info.info.x11.window;
  g_display = display;
  return true;
}

void SetAtoms(Display* display, Window window, const char* property, std::initializer_list<const char*> values) {
  std::array<Atom, 4> atoms{};
  int n = 0;
  for (const char* v : values) atoms[static_cast<std::size_t>(n++)] = XInternAtom(display, v, False);
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), n);
}

}  // namespace

void InstallErrorHandlers() {
  // Harmless where SDL picks another driver: the handlers are then never called.
  XSetErrorHandler(OnProtocolError);
  XSetIOErrorHandler(OnConnectionLost);
}

void ReportErrors(bool quietly) {
  const int count = g_recordedCount;
  g_recordedCount = 0;
  if (quietly) return;
  for (int i = 0; i < count; ++i) {
    const RecordedError e = g_recorded[static_cast<std::size_t>(i)];
    if (g_reported.test(e.code)) continue;
    g_reported.set(e.code);
    char text[80] = "";
    if (g_display) XGetErrorText(g_display, e.code, text, sizeof text);
    std::fprintf(stderr, "orvan4: the display refused a request (%s, request %d); carrying on\n",
                 text[0] ? text : "unknown error", e.request);
  }
}

void Sync() {
  if (g_display && OnX11()) XSync(g_display, False);
}

WindowId IdOf(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  return Native(window, display, id) ? id : 0;
}

WindowId DestroyedWindow(const void* sysWmMessage) {
  const auto* msg = static_cast<const SDL_SysWMmsg*>(sysWmMessage);
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != DestroyNotify) return 0;
  return msg->msg.x11.event.xdestroywindow.window;
}

void BeforeDestroyingLostWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!Native(window, display, id)) return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = display;
  unmapped.xunmap.event = id;
  unmapped.xunmap.window = id;
  XPutBackEvent(display, &unmapped);
}

bool WaitForInput(SDL_Window* anyWindow, int timeoutMs, std::initializer_list<int> wakeFds) {
  Display* display = nullptr;
  Window id = 0;
  if (!Native(anyWindow, display, id)) return false;
  // Events that Xlib has read already (while waiting for a reply, say) would not
  // make the connection readable: look for them first. This also sends what we
  // have asked for.
  if (XPending(display) > 0) return true;
  std::array<pollfd, 4> fds{};
  std::size_t n = 0;
  fds[n++] = {ConnectionNumber(display), POLLIN, 0};
  for (int fd : wakeFds)
    if (fd >= 0 && n < fds.size()) fds[n++] = {fd, POLLIN, 0};
  poll(fds.data(), n, timeoutMs);
  return true;
}

void MakeModalDialogOf(SDL_Window* box, SDL_Window* owner) {
  Display* display = nullptr;
  Window boxId = 0, ownerId = 0;
  if (!Native(box, display, boxId) || !Native(owner, display, ownerId)) return;
  // Set before the window is mapped, when a client may write these directly;
  // the window manager reads them as it takes the window on.
  SetAtoms(display, boxId, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
  SetAtoms(display, boxId, "_NET_WM_STATE", {"_NET_WM_STATE_MODAL"});
  XSetTransientForHint(display, boxId, ownerId);
  XFlush(display);
}

#else  // no X11 in this SDL: nothing to do

void InstallErrorHandlers() {}
void ReportErrors(bool) {}
void Sync() {}
WindowId IdOf(SDL_Window*) { return 0; }
WindowId DestroyedWindow(const void*) { return 0; }
void BeforeDestroyingLostWindow(SDL_Window*) {}
bool WaitForInput(SDL_Window*, int, std::initializer_list<int>) { return false; }
void MakeModalDialogOf(SDL_Window*, SDL_Window*) {}

#endif

}  // namespace platform::x11
