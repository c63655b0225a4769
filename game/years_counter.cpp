// The years counter: after the count-up it keeps adding a year a tick on the
// picture, as fast as the timer allows, until the next press.
#include "game/language.h"
#include "game/unit1.h"

std::string TForm1::YearsLabel(std::int32_t years) {
  std::string label = language::Tr("YearsLabel", kYearsFormat);
  if (const auto at = label.find("%d"); at != std::string::npos) label.replace(at, 2, std::to_string(years));
  return label;
}

void TForm1::Timer4Timer() {
  yearsCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(yearsCounter) + 1u);
  cg.TextOut(20, 85, YearsLabel(yearsCounter));
  if (yearsCounter <= 999999999) return;

  // A billion years: time itself runs out and the story starts over.
  cg.Style().fillColor = platform::kBlack;
  cg.FillRect({0, 0, 150, 100});
  PaintNow();
  try {
    cg.LoadPicture(AssetPath("cg", "kako8.bmp"));
  } catch (...) {
    Timer4.SetEnabled(false);  // report once instead of on every tick
    throw;
  }
  Timer4.SetEnabled(false);
  PlayClick();
  PlayMusic("not");
  start_b.SetCaption(kRestartCaption, ShownCaption(kRestartCaption));
}
