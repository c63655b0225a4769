// The START button: every press plays the one scene that its caption names.
#include "game/stage.h"
#include "game/unit1.h"

void TForm1::start_bClick() {
  // Whatever picture is showing now gets the scene style; a picture loaded later in
  // this press starts with the fresh style again.
  platform::DrawStyle& style = cg.Style();
  style.fontPoints = kSceneFontPoints;
  style.fillColor = platform::kBlack;
  style.fontColor = platform::kWhite;
  style.fontName = kSceneFontName;

  Stage stage(*this);
  PlayScene(stage, start_b.Caption());
}
