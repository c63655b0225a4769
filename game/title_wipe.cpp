// The title wipe: until the first press, the title picture folds over and over,
// one band of rows of the hidden copy stretched over the whole picture a tick.
#include "game/unit1.h"

void TForm1::Timer1Timer() {
  if (wipeFrame == 0) {
    const std::string picture = titleVariant == 0 ? "title_s.bmp" : "title.bmp";
    try {
      cg.LoadPicture(AssetPath("cg", picture));
      cg2.LoadPicture(AssetPath("cg", picture));
    } catch (...) {
      // Report a missing title once; retrying on every tick would bury the player in boxes.
      Timer1.SetEnabled(false);
      throw;
    }
    wipeFrame = 1;
  }
  // Frames 1..99 narrow the band to the middle and open it again mirrored; 100..199
  // do the same back. Where top and bottom meet (50, 150) the band is empty and the
  // picture keeps the previous frame.
  const int w = wipeFrame;
  const platform::Rect band = w < 100 ? platform::Rect{0, w, 150, 100 - w} : platform::Rect{0, 200 - w, 150, w - 100};
  cg.StretchFrom(cg2, band, {0, 0, 150, 100});
  if (++wipeFrame == 200) wipeFrame = 1;  // not 0: the pictures stay loaded
}
