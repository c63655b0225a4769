// What the game needs of the X window system beyond what SDL does for it:
//  - protocol errors never end the program (SDL's own handler would, from inside
//    Xlib, which then runs our teardown from there), and a lost display ends it
//    at once with one line of explanation;
//  - news of our windows being destroyed by another program;
//  - the boxes announced as modal dialogs of the main window.
// Everything here runs on the GUI thread and does nothing on other video drivers.
#pragma once
#include <initializer_list>

struct SDL_Window;

namespace platform::x11 {

// An X window id; 0 is none.
using WindowId = unsigned long;

// Puts our error handlers in place. Call before SDL's video starts and again
// after: SDL keeps the handler it finds, installs its own (which ends the
// process through Xlib's), and puts the kept one back just before it closes its
// connections, when the errors still pending on them arrive.
void InstallErrorHandlers();

// Writes a line to standard error for each kind of protocol error recorded since
// the last call that has not been reported before (one line per error code in the
// life of the process), or with `quietly` forgets them: once a window has been
// destroyed under us, the errors our own requests on it cause are expected.
void ReportErrors(bool quietly);

// Waits until the display has handled our requests, so that the errors they cause
// reach our handler (do this before SDL closes the connection, which puts Xlib's
// fatal handler back first).
void Sync();

// The X window behind an SDL window, or 0.
WindowId IdOf(SDL_Window* window);

// The window that an SDL_SYSWMEVENT's message (an SDL_SysWMmsg) reports
// destroyed, or 0 when it says something else.
WindowId DestroyedWindow(const void* sysWmMessage);

// Call just before SDL_DestroyWindow on a window that another program destroyed.
// SDL hides a window before letting it go and waits for the display to confirm
// the unmapping, which for a window that no longer exists never comes: the
// confirmation is put at the head of the event queue for it to find.
void BeforeDestroyingLostWindow(SDL_Window* window);

// Waits until the display has sent us something, one of `wakeFds` (pipes; -1 is
// skipped) becomes readable, or `timeoutMs` passes. The caller then pumps SDL's
// events. SDL's own wait is not used on X11: while it waits it has every event it
// queues, from any thread and from its own dispatching, send a wake-up message
// to a window through a second display connection, and a window destroyed on
// the first one meanwhile makes that message an error. False, without waiting,
// when `anyWindow` is not an X11 window: the caller waits through SDL then.
bool WaitForInput(SDL_Window* anyWindow, int timeoutMs, std::initializer_list<int> wakeFds);

// Marks `box` as a modal dialog of `owner`: its type, the window it stands for
// and its modal state. Call before the box is first shown.
void MakeModalDialogOf(SDL_Window* box, SDL_Window* owner);

}  // namespace platform::x11
