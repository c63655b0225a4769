// The player's seat at the real window. The player's input is made as SDL events
// on the native window, so that it takes the same road as a person's: SDL's
// queue, Translate, the scale, the event loop and the control.
#include <SDL.h>

#include "platform/event_loop.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/widgets.h"

namespace platform {

std::uint64_t SdlBackend::Now() const { return SDL_GetTicks64(); }

bool SdlBackend::InputWaiting() const { return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE; }

bool SdlBackend::Deliver(const InputEvent& in) {
  TopLevelWindow* window = Loop().TopLevel(in.window);
  const std::uint32_t id = window ? NativeWindowId(*window) : 0;
  if (id == 0) return false;
  SDL_Event e{};
  switch (in.kind) {
    case InputEvent::Kind::kMouseDown:
    case InputEvent::Kind::kMouseUp: {
      const bool down = in.kind == InputEvent::Kind::kMouseDown;
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = id;
      e.button.which = 0;  // the system mouse, not a touch
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      // The middle of the client pixel, where the window shows it.
      const Placement at = PlacementOf(*window);
      e.button.x = at.x + in.x * at.scale + at.scale / 2;
      e.button.y = at.y + in.y * at.scale + at.scale / 2;
      break;
    }
    case InputEvent::Kind::kKeyDown:
    case InputEvent::Kind::kKeyUp: {
      const bool down = in.kind == InputEvent::Kind::kKeyDown;
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = id;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      switch (in.key) {
        case Key::kSpace: e.key.keysym.sym = SDLK_SPACE; break;
        case Key::kEnter: e.key.keysym.sym = SDLK_RETURN; break;
        case Key::kTab: e.key.keysym.sym = SDLK_TAB; break;
        case Key::kEscape: e.key.keysym.sym = SDLK_ESCAPE; break;
        case Key::kNone: return false;
      }
      e.key.keysym.mod = in.shift ? KMOD_LSHIFT : KMOD_NONE;
      break;
    }
    case InputEvent::Kind::kCloseRequest:
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = id;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
  }
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

}  // namespace platform
