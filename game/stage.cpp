/*
 * Turns the form's picture area, its START button and its sounds into the steps that scenes are
 * written in. Loading, drawing and filling only change the picture; PaintNow puts it on screen,
 * and Pause blocks the caller through platform::Sleep. The Hold and Now helpers build on one
 * another: ShowPicture, then a repaint, then a pause.
 */
#include "game/stage.h"

#include "game/language.h"
#include "game/unit1.h"
#include "platform/clock.h"
#include "platform/message_box.h"

namespace {
// The picture's own coordinates, left, top, right and bottom: 150 by 100, with the centre at (75,
// 50).
constexpr platform::Rect kWholePicture{0, 0, 150, 100};
}

void Stage::ShowPicture(const std::string& name) { form_.cg.LoadPicture(TForm1::AssetPath("cg", name)); }

void Stage::ShowPictureNow(const std::string& name) {
  ShowPicture(name);
  PaintNow();
}

void Stage::HoldPicture(const std::string& name, std::uint32_t ms) {
  ShowPictureNow(name);
  Pause(ms);
}

void Stage::DrawLine(int x, int y, const text::Line& line) { DrawLine(x, y, Shown(line)); }
void Stage::DrawLine(int x, int y, const std::string& line) { form_.cg.TextOut(x, y, line); }

void Stage::HoldLine(const std::string& line, std::uint32_t ms) {
  DrawLine(20, 85, line);
  PaintNow();
  Pause(ms);
}

void Stage::SayLine(const text::Line& line) {
  ShowBox(line);
  PlayCue("1.wav");
}

void Stage::ShowBox(const text::Line& line) { platform::ShowMessageBox(Shown(line)); }

void Stage::FillPicture(platform::Color fill) {
  form_.cg.Style().fillColor = fill;
  form_.cg.FillRect(kWholePicture);
}

// The outline is set first because the one-colour overload draws with whatever outline the style
// already holds.
void Stage::FillPicture(platform::Color fill, platform::Color outline) {
  form_.cg.Style().outlineColor = outline;
  FillPicture(fill);
}

void Stage::WhiteBurst() {
  form_.cg.Style().fillColor = platform::kWhite;
  form_.cg.Style().outlineColor = platform::kWhite;
  // All 301 steps run, also after the circle has covered the picture: the blast takes its time.
  for (int i = 0; i <= 300; ++i) {
    // The circle reaches the corners at radius 91, since 75² + 50² is about 90.1².
    form_.cg.FillEllipse({75 - i, 50 - i, 75 + i, 50 + i});
    PaintNow();
    Pause(1);
  }
  // This last fill uses the white already set above and shows at the next repaint.
  form_.cg.FillRect(kWholePicture);
}

void Stage::MashStep(const std::string& first, const std::string& second, const std::string& rest) {
  HoldPicture(first, 30);
  HoldPicture(second, 30);
  ShowPictureNow(rest);
}

void Stage::PaintNow() { form_.PaintNow(); }
void Stage::Pause(std::uint32_t ms) { platform::Sleep(ms); }
// The button keeps the key for the story and shows the caption's translated text.
void Stage::Caption(const std::string& key) { form_.start_b.SetCaption(key, ShownCaption(key)); }
void Stage::PlayClick() { form_.PlayClick(); }
void Stage::PlayCue(const std::string& name) { form_.PlayCue(name); }
void Stage::PlayMusic(const std::string& name) { form_.PlayMusic(name); }
