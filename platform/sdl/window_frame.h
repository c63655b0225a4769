// Asks the window manager for the frame the game's windows had: a title bar with
// a close box only, no minimise or maximise.
#pragma once

struct SDL_Window;

namespace platform {

// Call before the window is first shown. Does nothing where the window system
// has no such request (it is a wish the window manager may ignore).
void RequestCloseBoxOnly(SDL_Window* window);

}  // namespace platform
