// The FluidSynth backend with no audio device: pieces built here are rendered to
// memory, and what is heard (or not) is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/audio_output.h"
#include "platform/sdl/fluid_sequencer.h"
#include "test_media.h"

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-track piece at 480 ticks a quarter, 120 beats a minute: `events` are
// delta-timed MIDI events, ended here.
Bytes Piece(Bytes events) {
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  const auto n = static_cast<std::uint32_t>(events.size());
  Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k',
             static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  const std::size_t header = file.size();
  file.resize(header + events.size());
  std::copy(events.begin(), events.end(), file.begin() + static_cast<std::ptrdiff_t>(header));
  return file;
}

float Peak(const std::vector<float>& sound) {
  float peak = 0;
  for (float s : sound) peak = std::max(peak, std::fabs(s));
  return peak;
}

// Louder than this is heard; a rendering quieter than kSilence throughout is silence.
constexpr float kAudible = 0.01f;
constexpr float kSilence = 1e-4f;

class FluidRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindSoundFont("", DefaultSoundFonts()).empty())
      GTEST_SKIP() << "no General MIDI sound font is installed (looked for the system's default-GM, FluidR3_GM "
                      "and TimGM6mb under /usr/share/sounds)";
    dir_ = testmedia::MakeTempDir("orvan-fluid");
    sequencer_ = std::make_unique<FluidSequencer>("", nullptr);
  }
  void TearDown() override {
    sequencer_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::uint32_t OpenAndPlay(const Bytes& piece, const std::string& name = "piece.mid") {
    testmedia::WriteFile(dir_ + "/" + name, piece);
    std::uint32_t id = 0;
    EXPECT_EQ(sequencer_->Open(dir_ + "/" + name, 0, id), kSeqOk);
    EXPECT_EQ(sequencer_->Play(id, 0), kSeqOk);
    return id;
  }

  // The next `ms` of sound, as the audio device would pull it: in small blocks.
  std::vector<float> Render(int ms) {
    const int frames = sequencer_->SampleRate() * ms / 1000;
    std::vector<float> sound(2 * static_cast<std::size_t>(frames));
    for (int at = 0; at < frames; at += 512) sequencer_->Render(sound.data() + 2 * at, std::min(512, frames - at));
    return sound;
  }

  std::string dir_;
  std::unique_ptr<FluidSequencer> sequencer_;
};

TEST_F(FluidRenderTest, APiecePlaysWhateverItsInstruments) {
  struct Case {
    const char* what;
    Bytes piece;
  };
  const Case cases[] = {
      {"one piano note", testmedia::Midi(1000)},
      {"strings chosen by a program change",
       Piece({0x00, 0xC0, 48, 0x00, 0x90, 64, 100, 0x87, 0x40, 0x80, 64, 0})},
      {"percussion only", Piece({0x00, 0x99, 38, 120, 0x00, 0x99, 42, 100, 0x83, 0x60, 0x89, 38, 0})},
      {"a note on the last channel", Piece({0x00, 0xCF, 73, 0x00, 0x9F, 72, 100, 0x87, 0x40, 0x8F, 72, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t id = OpenAndPlay(c.piece);
    EXPECT_GT(Peak(Render(500)), kAudible);
    EXPECT_EQ(sequencer_->Close(id), kSeqOk);
  }
}

TEST_F(FluidRenderTest, APieceThatHasEndedStaysSilent) {
  OpenAndPlay(testmedia::Midi(300));
  EXPECT_GT(Peak(Render(300)), kAudible);
  Render(3000);  // the note's release and the reverberation fade
  EXPECT_LT(Peak(Render(2000)), kSilence);
}

TEST_F(FluidRenderTest, StopSilencesAtOnceAndPlayStartsAgainFromTheBeginning) {
  // One note at the start of a five-second piece: only a player at the beginning sounds.
  const std::uint32_t id = OpenAndPlay(Piece({0x00, 0x90, 60, 110, 0x83, 0x60, 0x80, 60, 0,   // a quarter
                                              0x00, 0xFF, 0x01, 0x01, 'x',                       // then rests
                                              0x9D, 0x60, 0xFF, 0x01, 0x01, 'y'}));              // to 4.5 s
  EXPECT_GT(Peak(Render(200)), kAudible);
  Render(2000);
  EXPECT_EQ(sequencer_->Stop(id), kSeqOk);
  EXPECT_LT(Peak(Render(1000)), kSilence);
  EXPECT_EQ(sequencer_->Play(id, 0), kSeqOk);
  EXPECT_GT(Peak(Render(200)), kAudible);
}

TEST_F(FluidRenderTest, CloseEndsTheMusicAndANewPieceStartsClean) {
  // The first piece bends its channel far down and turns it almost off; the
  // next one, which sets neither, must sound as if played first.
  const Bytes bent = Piece({0x00, 0xE0, 0x00, 0x00, 0x00, 0xB0, 7, 1, 0x00, 0x90, 60, 100, 0x9D, 0x60, 0x80, 60, 0});
  const Bytes plain = testmedia::Midi(1000);

  const std::uint32_t first = OpenAndPlay(plain, "plain.mid");
  const float alone = Peak(Render(500));
  EXPECT_EQ(sequencer_->Close(first), kSeqOk);
  EXPECT_LT(Peak(Render(500)), kSilence);

  const std::uint32_t second = OpenAndPlay(bent, "bent.mid");
  Render(300);
  EXPECT_EQ(sequencer_->Close(second), kSeqOk);
  OpenAndPlay(plain, "plain.mid");
  EXPECT_NEAR(Peak(Render(500)), alone, alone * 0.05f);
}

TEST(FluidSoundFont, AFontThatWillNotLoadMeansNoMusicAndOneLineForThePlayer) {
  const std::string dir = testmedia::MakeTempDir("orvan-font");
  testmedia::WriteFile(dir + "/piece.mid", testmedia::Midi(500));
  testmedia::WriteFile(dir + "/broken.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
  for (const std::string& font : {dir + "/nosuch.sf2", dir + "/broken.sf2"}) {
    SCOPED_TRACE(font);
    FluidSequencer sequencer(font, nullptr);
    ::testing::internal::CaptureStderr();
    std::uint32_t id = 5;
    EXPECT_EQ(sequencer.Open(dir + "/piece.mid", 0, id), kSeqNoMidiOutput);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(sequencer.Open(dir + "/piece.mid", 0, id), kSeqNoMidiOutput);  // and again, quietly
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(font), std::string::npos) << said;
  }
  std::filesystem::remove_all(dir);
}

TEST(FluidSoundFont, ThePlayersChoiceThenTheFirstInstalled) {
  const std::string dir = testmedia::MakeTempDir("orvan-fonts");
  testmedia::WriteFile(dir + "/b.sf2", {1});
  testmedia::WriteFile(dir + "/c.sf2", {1});
  std::filesystem::create_symlink(dir + "/gone.sf2", dir + "/dangling.sf2");
  const std::vector<std::string> candidates{dir + "/a.sf2", dir + "/dangling.sf2", dir + "/b.sf2", dir + "/c.sf2"};
  struct Case {
    std::string chosen;
    std::vector<std::string> candidates;
    std::string found;
  };
  const Case cases[] = {
      {"", candidates, dir + "/b.sf2"},
      {dir + "/c.sf2", candidates, dir + "/c.sf2"},
      {dir + "/nosuch.sf2", candidates, dir + "/nosuch.sf2"},  // a wrong name is reported, not replaced
      {"", {dir + "/a.sf2", dir + "/dangling.sf2"}, ""},
      {"", {dir}, ""},  // a folder is no font
  };
  for (const Case& c : cases) EXPECT_EQ(FindSoundFont(c.chosen, c.candidates), c.found) << c.chosen;
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The backend as the game uses it, on the audio output: SDL's dummy driver
// stands in for a sound card, and a driver that does not exist for a machine
// without sound output.
TEST(FluidAudioDevice, MusicNeedsASoundOutput) {
  if (FindSoundFont("", DefaultSoundFonts()).empty()) GTEST_SKIP() << "no General MIDI sound font is installed";
  const std::string dir = testmedia::MakeTempDir("orvan-device");
  testmedia::WriteFile(dir + "/piece.mid", testmedia::Midi(500));
  struct Case {
    const char* driver;
    std::uint32_t code;
    long lines;  // on stderr, for two attempts
  };
  for (const Case& c : {Case{"dummy", kSeqOk, 0}, Case{"no-such-driver", kSeqNoMidiOutput, 1}}) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    {
      AudioOutput output(AudioOutput::Kind::kDevice);
      FluidSequencer sequencer("", &output);
      ::testing::internal::CaptureStderr();
      for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint32_t id = 0;
        EXPECT_EQ(sequencer.Open(dir + "/piece.mid", 0, id), c.code);
        if (id) {
          EXPECT_EQ(sequencer.Play(id, 0), kSeqOk);
          EXPECT_EQ(sequencer.Close(id), kSeqOk);
        }
      }
      const std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.lines) << said;
    }
    unsetenv("SDL_AUDIODRIVER");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
