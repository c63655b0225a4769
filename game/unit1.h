// The game's one window: its controls, the shell operations the scenes use, the
// game state, and the event handlers.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/media_player.h"
#include "mixer/wave_mix_component.h"
#include "platform/timer.h"
#include "platform/widgets.h"

using wavemix::EWaveMixError;
using wavemix::TWaveMix;
using WaveHandle = wavemix::MixWave*;

class TForm1 final : public platform::TopLevelWindow {
 public:
  // Creates the controls in layout order, applies the mixer's stored properties,
  // then runs FormCreate. Throws when the mixer cannot start.
  TForm1();
  // Runs FormDestroy, then the controls go: the player closes its device and the
  // mixer closes its session.
  ~TForm1() override;

  // ---- Controls, in creation order ----
  platform::ImageControl cg;   // the picture area, 300 x 200 showing a 150 x 100 picture doubled
  platform::ImageControl cg2;  // an off-screen copy of the title picture, hidden under START
  platform::PushButton BitBtn3;
  platform::PushButton start_b;
  TMediaPlayer mid_p;
  TWaveMix WaveMix1;
  platform::Timer Timer1;
  platform::Timer Timer4;

  // ---- What the controls and the picture say, and in which faces ----
  static inline const platform::FontSpec kStartFont{"ＭＳ Ｐゴシック", 19, true};
  static inline const platform::FontSpec kAboutFont{"ＭＳ Ｐゴシック", 13, true};
  static constexpr const char* kStartCaption = "ＳＴＡＲＴボタン";
  static constexpr const char* kAboutCaption = "Ab.";
  static constexpr const char* kRestartCaption = "10面へいく";  // when time has run out; no key
  static constexpr const char* kWindowCaption = "オルヴァン４ ver1.0  C++/SDL移植版";
  // The years counter's label; %d is the count.
  static constexpr const char* kYearsFormat = "%d年後";
  // The scenes' style for text on the picture (a fresh picture has DrawStyle::Fresh()).
  static constexpr const char* kSceneFontName = "ＭＳ ゴシック";
  static constexpr int kSceneFontPoints = 8;
  // What "Ab." shows.
  static const char* const kCredits;
  // The years counter's text on the picture.
  static std::string YearsLabel(std::int32_t years);

  // ---- Game state ----
  int titleVariant = 0;          // 0: the special title picture; 1 and 2: the usual one
  int wipeFrame = 0;             // frame of the title wipe; 0 until its pictures are loaded
  std::int32_t yearsCounter = 0;
  std::int32_t pushCount = 0;    // presses in the first fight; never reset
  std::int32_t fightCount = 0;   // presses in the second fight; never reset

  // ---- Wave slots ----
  WaveHandle clickWave = nullptr;
  WaveHandle cueWave = nullptr;
  // Cue waves that a later PlayCue replaced in `cueWave`, each released once
  // it has left channel 2's queue (it has been played to its end); the rest at close.
  std::vector<WaveHandle> replacedCues;

  // ---- Shell operations ----
  // The executable's folder, then "/<folder>/<name>"; rebuilt at every use.
  static std::string AssetPath(const std::string& folder, const std::string& name);
  void PlayClick();
  void PlayCue(const std::string& name);    // a load failure leaves the caller
  void PlayMusic(const std::string& name);  // "not" stops; never fails

  // ---- Event handlers ----
  void FormCreate();
  void FormDestroy();
  void start_bClick();
  void BitBtn3Click();
  void Timer1Timer();
  void Timer4Timer();

  // Frees the replaced cue waves that no channel holds any more.
  void ReleaseFinishedCues();

  // The seed of the random draw in FormCreate (the title picture): headless runs
  // and tests fix it so that two runs are alike; unset, the clock and the system's
  // entropy choose.
  static inline std::optional<std::uint32_t> randomSeed;
  // The name of START, the button that moves the story on (an automatic player presses it).
  static constexpr const char* kStartButtonName = "start_b";

 private:
  std::mt19937 random_;
};
