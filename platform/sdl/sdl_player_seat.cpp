// The automatic player's seat at the real window. Its clicks are made as SDL
// mouse events on the native window, so that they take the same road as a
// person's: SDL's queue, Translate, the scale, the event loop and the control.
#include <SDL.h>

#include "platform/sdl/sdl_backend.h"
#include "platform/widgets.h"

namespace platform {

std::uint64_t SdlBackend::Now() const { return SDL_GetTicks64(); }

TopLevelWindow* SdlBackend::MainWindow() const {
  // Handles grow as windows are made: the smallest is the oldest.
  TopLevelWindow* main = nullptr;
  for (const auto& [window, native] : natives_)
    if (window->WindowKind() == TopLevelWindow::Kind::kForm && (!main || window->Handle() < main->Handle()))
      main = window;
  return main;
}

TopLevelWindow* SdlBackend::OpenBox() const {
  TopLevelWindow* box = nullptr;
  for (const auto& [window, native] : natives_)
    if (window->WindowKind() == TopLevelWindow::Kind::kMessageBox && (!box || window->Handle() > box->Handle()))
      box = window;
  return box;
}

bool SdlBackend::ClickControl(TopLevelWindow& window, const std::string& controlName) {
  Control* control = window.Find(controlName);
  const std::uint32_t id = NativeWindowId(window);
  if (!control || id == 0) return false;
  const Rect b = control->Bounds();
  SDL_Event e{};
  e.button.windowID = id;
  e.button.which = 0;  // the system mouse, not a touch
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  // The middle of the control's middle pixel, where the window shows it.
  const Placement at = PlacementOf(window);
  e.button.x = at.x + (b.left + b.Width() / 2) * at.scale + at.scale / 2;
  e.button.y = at.y + (b.top + b.Height() / 2) * at.scale + at.scale / 2;
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    e.type = type;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&e) != 1) return false;
  }
  return true;
}

void SdlBackend::RequestClose(TopLevelWindow& window) {
  const std::uint32_t id = NativeWindowId(window);
  if (id == 0) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

std::optional<std::uint32_t> SdlBackend::AskPlayer(std::optional<std::uint32_t> deadline) {
  if (!player_) return deadline;
  const std::optional<std::uint64_t> next = player_->Idle(*this);
  if (!next) return deadline;
  // NowMs is the low half of the same clock, so the comparison is made in its terms.
  const auto at = static_cast<std::uint32_t>(*next);
  if (!deadline || static_cast<std::int32_t>(at - *deadline) < 0) return at;
  return deadline;
}

}  // namespace platform
