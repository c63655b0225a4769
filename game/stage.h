// The presentation primitives that scenes are written in. Each works on the form's
// picture area and blocks the GUI thread exactly as long as its pause says.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/scene_text.h"
#include "platform/types.h"

class TForm1;

class Stage {
 public:
  explicit Stage(TForm1& form) : form_(form) {}

  // Loads a picture from cg/; it shows at the next repaint.
  void ShowPicture(const std::string& name);
  // Loads a picture and repaints at once.
  void ShowPictureNow(const std::string& name);
  // Loads a picture, repaints and pauses.
  void HoldPicture(const std::string& name, std::uint32_t ms);
  // Draws a line with its top left at (x, y) in the picture's current style.
  void DrawLine(int x, int y, const text::Line& line);
  void DrawLine(int x, int y, const std::string& line);
  // Draws a line at (20, 85), repaints and pauses.
  void HoldLine(const std::string& line, std::uint32_t ms);
  // A dialogue box; when it closes, the cue "1.wav".
  void SayLine(const text::Line& line);
  // A box without the closing cue.
  void ShowBox(const text::Line& line);
  // Covers the picture with a rectangle in `fill`, outlined in `outline`.
  void FillPicture(platform::Color fill);
  void FillPicture(platform::Color fill, platform::Color outline);
  // A white circle grows from the centre over 301 steps until the picture is white.
  void WhiteBurst();
  // One press of a fight: the push pair, 30 ms each, then the fight's rest frame.
  void MashStep(const std::string& first, const std::string& second, const std::string& rest);

  void PaintNow();
  void Pause(std::uint32_t ms);
  // Writes the next scene key onto the START button.
  void Caption(const std::string& key);

  void PlayClick();
  void PlayCue(const std::string& name);
  void PlayMusic(const std::string& name);

  TForm1& Form() { return form_; }

 private:
  TForm1& form_;
};

// Plays the scene that belongs to `key`, or the opening for a caption that is no key.
void PlayScene(Stage& stage, const std::string& key);
// What START says while Rodi and Orvan talk: no key.
inline constexpr const char* kTalkCaption = "黄色い";
// The scene keys, in story order.
const std::vector<std::string>& SceneKeys();
