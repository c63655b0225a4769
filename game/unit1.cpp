#include "game/unit1.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "game/language.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/exe_path.h"
#include "platform/sequencer.h"
#include "platform/trace.h"

namespace {

constexpr int kClientWidth = 301;
constexpr int kClientHeight = 264;

// The story goes on in silence when a piece cannot be played; only the player
// would miss it, so the reason goes to standard error, one line a failure. A
// missing synthesiser is not the piece's fault: the music device says that once.
// The game goes on after the errors it guards against, as it always has; the
// trace still shows each one, for whoever looks into a missing sound.
void Swallowed(const char* during, const std::exception& e) {
  platform::trace::Event("swallowed").Str("during", during).Str("error", e.what());
}

void ReportMusicFailure(const TMediaPlayer& player, const std::string& path, const std::string& why) {
  if (player.Error() == platform::kSeqNoMidiOutput) return;
  std::cerr << "orvan4: music " << std::filesystem::path(path).lexically_normal().string() << ": " << why << "\n";
}

}  // namespace

TForm1::TForm1()
    : TopLevelWindow("Form1", Kind::kForm, language::Tr("kCaption", kWindowCaption), kClientWidth, kClientHeight),
      cg(*this, "cg", {0, 0, 300, 200}, true),
      cg2(*this, "cg2", {0, 204, 33, 233}, false),
      BitBtn3(*this, "BitBtn3", {272, 204, 301, 261}, kAboutCaption, kAboutFont,
              language::Tr("kAboutCaption", kAboutCaption)),
      start_b(*this, kStartButtonName, {0, 204, 269, 261}, kStartCaption, kStartFont, ShownCaption(kStartCaption)),
      WaveMix1(this),
      Timer1("Timer1", 30, true, [this] { Timer1Timer(); }),
      Timer4("Timer4", 1, false, [this] { Timer4Timer(); }) {
  // The mixer's stored properties, in the order the layout keeps them: the
  // device opens, then channels 0 to 3. A failure leaves the constructor, and the
  // program ends once it has been reported.
  WaveMix1.SetActivated(true);
  WaveMix1.SetChannels(15);
  SetPosition(195, 107);
  BitBtn3.SetTabOrder(0);
  start_b.SetTabOrder(1);
  BitBtn3.onClick = [this] { BitBtn3Click(); };
  start_b.onClick = [this] { start_bClick(); };
  onCloseRequest = [] { platform::Loop().Quit(); };
  FormCreate();
  FocusFirst();  // the lowest tab order, "Ab.", holds the focus when the window opens
}

TForm1::~TForm1() {
  FormDestroy();
}

std::string TForm1::AssetPath(const std::string& folder, const std::string& name) {
  // The folder already ends in a separator; the doubled one is harmless.
  return platform::ExecutableDir() + "/" + folder + "/" + name;
}

void TForm1::FormCreate() {
  try {
    clickWave = WaveMix1.OpenWave(AssetPath("dat", "1.wav"));
    cueWave = WaveMix1.OpenWave(AssetPath("dat", "1.wav"));
  } catch (const std::exception& e) {
    // A missing click sound is not worth a message: the clicks are silent.
    Swallowed("loading the click sound", e);
  }
  random_.seed(randomSeed ? *randomSeed : platform::TimeMs() ^ std::random_device{}());
  wipeFrame = 0;
  pushCount = 0;
  fightCount = 0;
  titleVariant = std::uniform_int_distribution<int>(0, 2)(random_);
}

void TForm1::FormDestroy() {
  try {
    WaveMix1.FreeWave(cueWave);
    WaveMix1.FreeWave(clickWave);
  } catch (const std::exception& e) {
    Swallowed("freeing the sounds", e);
  }
  for (WaveHandle wave : replacedCues) {
    try {
      WaveMix1.FreeWave(wave);
    } catch (const std::exception& e) {
      Swallowed("freeing a replaced cue", e);
    }
  }
  replacedCues.clear();
}

void TForm1::ReleaseFinishedCues() {
  std::erase_if(replacedCues, [this](WaveHandle wave) {
    // Still waiting on channel 2 or sounding there: it stays for a later call.
    if (WaveMix1.WaveInUse(wave)) return false;
    try {
      WaveMix1.FreeWave(wave);
    } catch (const std::exception& e) {
      Swallowed("freeing a replaced cue", e);
    }
    return true;
  });
}

void TForm1::PlayClick() {
  platform::trace::Event("click");
  try {
    WaveMix1.PlayWave(0, clickWave, 0, 0, 0);
  } catch (const std::exception& e) {
    Swallowed("playing the click", e);
  }
}

void TForm1::PlayCue(const std::string& name) {
  platform::trace::Event("cue").Str("file", name);
  const WaveHandle wave = WaveMix1.OpenWave(AssetPath("dat", name));
  // The wave the slot held may still be queued or sounding: it is kept until
  // it has played, so that a long session holds only the cues still to be heard.
  ReleaseFinishedCues();
  if (cueWave) replacedCues.push_back(cueWave);
  cueWave = wave;
  try {
    WaveMix1.PlayWave(2, wave, 0, 0, 0);
  } catch (const std::exception& e) {
    Swallowed("playing a cue", e);
  }
}

void TForm1::PlayMusic(const std::string& name) {
  platform::trace::Event("music").Str("name", name);
  if (name == "not") {
    try {
      mid_p.Stop();
    } catch (const std::exception& e) {
      Swallowed("stopping the music", e);
    }
    return;
  }
  if (name.empty()) return;
  const std::string path = AssetPath("dat", name);
  try {
    mid_p.FileName = path;
    mid_p.Open();
    mid_p.Play();
    if (mid_p.Error() != platform::kSeqOk) ReportMusicFailure(mid_p, path, platform::Music().ErrorText(mid_p.Error()));
  } catch (const std::exception& e) {
    Swallowed("playing music", e);
    ReportMusicFailure(mid_p, path, e.what());
  }
}
