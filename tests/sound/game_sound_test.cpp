// The game's clicks and cues as the virtual device plays them: when they are
// heard, a cue cut off by a scene's pause going on after it, cues queued behind
// each other, replaced cue waves released only once played, and a window whose
// mixer cannot start.
#include <algorithm>
#include <cstdlib>

#include "game_fixture.h"
#include "mixer/wavemix.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The mixer allows one session at a time: a new one can be made only if none was left open.
void ExpectNoSessionLeft() {
  try {
    wavemix::WaveMixCloseSession(wavemix::WaveMixInit());
  } catch (const wavemix::EWaveMixError& e) {
    ADD_FAILURE() << "a new session cannot be made: " << e.what();
  }
}
constexpr std::uint32_t kRate = 11025;

// A wave of its own shape for each file, so that the stream tells them apart.
Bytes Tone(std::size_t n, int step) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    int v = 20 + static_cast<int>((i * static_cast<std::size_t>(step)) % 200);
    if (v == 128) v = 129;
    b[i] = static_cast<std::uint8_t>(v);
  }
  return b;
}
const Bytes& Click() { static const Bytes b = Tone(1000, 3); return b; }
const Bytes& Katan() { static const Bytes b = Tone(20000, 7); return b; }  // longer than the queued output
const Bytes& Two() { static const Bytes b = Tone(1500, 11); return b; }
const Bytes& Three() { static const Bytes b = Tone(1200, 13); return b; }

// The device byte at which virtual millisecond `ms` begins.
std::size_t ByteAt(std::uint64_t ms) { return static_cast<std::size_t>(ms * kRate / 1000); }

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
  from = std::min(from, b.size());
  n = std::min(n, b.size() - from);
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

class GameSound : public GameTest {
 protected:
  static void SetUpTestSuite() {
    GameTest::SetUpTestSuite();
    testmedia::WriteFile(mediaDir_ + "/dat/1.wav", testmedia::Wave(Click()));
    testmedia::WriteFile(mediaDir_ + "/dat/katan.wav", testmedia::Wave(Katan()));
    testmedia::WriteFile(mediaDir_ + "/dat/2.wav", testmedia::Wave(Two()));
    testmedia::WriteFile(mediaDir_ + "/dat/3.wav", testmedia::Wave(Three()));
  }

  const Bytes& Stream() { return Backend().Wave().Recordings().back()->stream; }
  const platform::VirtualWaveOut::Recording& Recording() { return *Backend().Wave().Recordings().back(); }

  // The GUI thread runs for `ms` of virtual time, timers and all.
  void RunFor(std::uint64_t ms) {
    const std::uint64_t end = Backend().Now() + ms;
    for (;;) {
      while (platform::Loop().Step(false)) {
      }
      if (Backend().Now() >= end) break;
      Backend().WaitForEvents(static_cast<std::uint32_t>(end));
    }
  }

  std::uint64_t TimeOf(const std::string& line) { return std::strtoull(Field(line, "t").c_str(), nullptr, 10); }
};

TEST_F(GameSound, TheMixerIsReadyWithTheWindow) {
  EXPECT_TRUE(Form().WaveMix1.Activated());
  EXPECT_EQ(Form().WaveMix1.Channels(), 15);
  EXPECT_EQ(Backend().Wave().OpenDevices(), 1u);
  EXPECT_NE(Form().clickWave, nullptr);
  EXPECT_NE(Form().cueWave, nullptr);
  EXPECT_NE(Form().clickWave, Form().cueWave);  // two loads, two handles
}

TEST_F(GameSound, TheOpeningClickIsHeardWhenStartIsPressed) {
  Play("wait 300\npress\nwait 500");
  const auto clicks = Traced({"\"ev\":\"click\""});
  ASSERT_EQ(clicks.size(), 1u);
  const std::size_t at = ByteAt(TimeOf(clicks[0]));
  const Bytes& played = Stream();
  EXPECT_EQ(Slice(played, 0, at), Bytes(at, 128));  // nothing before the press
  EXPECT_EQ(Slice(played, at, 999), Slice(Click(), 0, 999));
  EXPECT_EQ(played[at + 999], 128);
}

TEST_F(GameSound, ACueCutOffByTheScenesPauseGoesOnAfterIt) {
  // The eighth press plays the count of the years: the cue, then 5.2 s of pauses
  // during which nothing refills the device.
  std::string script;
  for (int i = 0; i < 7; ++i) script += "press\nwait 200\n";  // each click over before the next
  Play(script + "wait 500\npress\nwait 8000");
  const auto cues = Traced({"\"ev\":\"cue\"", "katan.wav"});
  ASSERT_EQ(cues.size(), 1u);
  const std::uint64_t cueAt = TimeOf(cues[0]);
  const std::size_t start = ByteAt(cueAt);
  const Bytes& played = Stream();
  // Three blocks of 2048 bytes were queued; they play, then the device runs dry.
  EXPECT_EQ(Slice(played, start, 6144), Slice(Katan(), 0, 6144));
  const auto& gaps = Recording().gaps;
  const auto gap = std::find_if(gaps.begin(), gaps.end(), [&](const auto& g) { return g.atByte == start + 6144; });
  ASSERT_NE(gap, gaps.end());
  EXPECT_EQ(gap->toMs, cueAt + 5200);  // when the scene returned and the pump ran again
  // The cue goes on from where it stopped.
  const std::size_t resumed = ByteAt(cueAt + 5200);
  EXPECT_EQ(Slice(played, start + 6144, resumed - start - 6144), Bytes(resumed - start - 6144, 128));
  EXPECT_EQ(Slice(played, resumed, 20000 - 1 - 6144), Slice(Katan(), 6144, 20000 - 1 - 6144));
}

TEST_F(GameSound, CuesInQuickSuccessionPlayOneAfterTheOther) {
  RunFor(100);
  const std::size_t start = ByteAt(Backend().Now());
  Form().PlayCue("2.wav");
  Form().PlayCue("3.wav");
  RunFor(1000);
  const Bytes& played = Stream();
  // The first request mixed one block of 2048 bytes, which holds all of the
  // first cue; the second is queued behind it, at the end of that block.
  EXPECT_EQ(Slice(played, start, 1499), Slice(Two(), 0, 1499));
  EXPECT_EQ(Slice(played, start + 1499, 2048 - 1499), Bytes(2048 - 1499, 128));
  EXPECT_EQ(Slice(played, start + 2048, 1199), Slice(Three(), 0, 1199));
  EXPECT_EQ(played[start + 2048 + 1199], 128);
}

TEST_F(GameSound, AReplacedCueIsReleasedOnlyOnceItHasPlayed) {
  const WaveHandle atCreation = Form().cueWave;
  RunFor(100);
  std::vector<WaveHandle> cues;
  for (int i = 0; i < 4; ++i) {
    Form().PlayCue("2.wav");
    cues.push_back(Form().cueWave);
  }
  // The wave loaded at creation was never played: it goes at the next cue.
  EXPECT_FALSE(wavemix::WaveMixIsWave(atCreation));
  // The replaced cues are all still queued: none is released, all of them sound.
  for (WaveHandle w : cues) EXPECT_TRUE(wavemix::WaveMixIsWave(w));
  RunFor(2000);
  const Bytes& played = Stream();
  const std::size_t start = ByteAt(100);
  // Each request mixes one more block; each cue waits for the one before it and
  // for what is already mixed, so they follow a block apart.
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Slice(played, start + i * 2048, 1499), Slice(Two(), 0, 1499)) << "cue " << i;
  // Played to the end: the next cue releases them.
  Form().PlayCue("3.wav");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(wavemix::WaveMixIsWave(cues[i])) << i;
  // The 2.wav the slot held until now waits for the cue after this one.
  EXPECT_TRUE(wavemix::WaveMixIsWave(cues[3]));
  EXPECT_EQ(Form().replacedCues, std::vector<WaveHandle>{cues[3]});
}

TEST_F(GameSound, ALongSessionKeepsOnlyTheCuesStillToBeHeard) {
  for (int i = 0; i < 300; ++i) {
    Form().PlayCue(i % 2 ? "2.wav" : "3.wav");
    RunFor(i % 3 == 0 ? 50 : 300);  // sometimes faster than the cues play
    EXPECT_LE(Form().replacedCues.size(), 4u) << "after cue " << i;
  }
}

TEST_F(GameSound, ClosingTheWindowReleasesTheWavesAndTheDevice) {
  RunFor(100);
  Form().PlayCue("katan.wav");
  Form().PlayCue("2.wav");  // katan is still queued
  const std::vector<WaveHandle> held = {Form().clickWave, Form().cueWave, Form().replacedCues.back()};
  form_.reset();
  for (WaveHandle w : held) EXPECT_FALSE(wavemix::WaveMixIsWave(w));
  EXPECT_EQ(Backend().Wave().OpenDevices(), 0u);
  ExpectNoSessionLeft();
}

// ---- a mixer that cannot start ----

class MixerStart : public HeadlessTest {
 protected:
  void SetUp() override {
    mediaDir_ = testmedia::MakeTempDir("orvan-sound");
    testmedia::WriteGameMedia(mediaDir_);
    platform::SetExecutableDirForTests(mediaDir_);
    HeadlessTest::SetUp();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    platform::SetExecutableDirForTests("");
    std::filesystem::remove_all(mediaDir_);
  }
  void UseDevices(std::vector<platform::VirtualWaveOut::DeviceConfig> devices) {
    platform::Uninstall();
    platform::HeadlessOptions options;
    options.wave.devices = std::move(devices);
    Install(std::move(options));
  }
  std::string mediaDir_;
};

TEST_F(MixerStart, TheWindowCannotBeCreatedWithoutTheMixer) {
  platform::VirtualWaveOut::DeviceConfig busy;
  busy.openError = platform::kWaveErrorAllocated;
  const std::pair<std::vector<platform::VirtualWaveOut::DeviceConfig>, std::string> cases[] = {
      {{}, "No wave output devices available"},
      {{busy}, "Failed to open waveform output device #4"},
  };
  for (const auto& [devices, message] : cases) {
    UseDevices(devices);
    try {
      TForm1 form;
      ADD_FAILURE() << "created without " << message;
    } catch (const EWaveMixError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    // Nothing of the mixer is left behind: the next window starts cleanly.
    UseDevices({platform::VirtualWaveOut::DeviceConfig{}});
    ExpectNoSessionLeft();
    TForm1 form;
    EXPECT_TRUE(form.WaveMix1.Activated());
  }
}

}  // namespace
