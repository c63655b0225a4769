/*
 * Offers the SDL backend on dummy video and audio drivers, and declines it with a reason when no
 * font with Japanese glyphs is installed.
 */
#include <cstdlib>

#include "platform/sdl/freetype_fonts.h"
#include "platform/sdl/sdl_backend.h"
#include "seat_backends.h"

std::vector<SeatBackend> SeatBackends() {
  return {{"Sdl", [](std::string& why) -> std::unique_ptr<platform::Backend> {
             // SDL's dummy drivers need no display; the captions need a Japanese font.
             setenv("SDL_VIDEODRIVER", "dummy", 1);
             setenv("SDL_AUDIODRIVER", "dummy", 1);
             // The drivers are set before this check, so they stay set even when the backend is
             // declined.
             if (!platform::FreeTypeFonts::JapaneseFontInstalled()) {
               why = "no font with Japanese glyphs is installed";
               return nullptr;
             }
             return std::make_unique<platform::SdlBackend>(platform::SdlOptions{2, ""});
           }}};
}
