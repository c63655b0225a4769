// The real backend's sound on SDL's dummy drivers: the effects and the music
// share one output, and a game without sound keeps the sound card's time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/event_loop.h"
#include "platform/sdl/fluid_sequencer.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sequencer.h"
#include "platform/wave_out.h"
#include "platform/window.h"
#include "test_media.h"

using namespace platform;

namespace {

// Fixture parameterised on a bool passed as the third field of SdlOptions; the music test reads
// the same bool as whether the player chose sound. Each test gets the backend on dummy drivers, a
// hidden window whose handler counts finished blocks into done_, and a temporary directory that
// TearDown removes.
class SdlAudio : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Both drivers are chosen before the backend is made, so it starts without a display or a
    // sound card.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    try {
      Install(std::make_unique<SdlBackend>(SdlOptions{1, "", GetParam()}));
    } catch (const std::exception& e) {
      // A backend that throws while starting skips the test rather than failing it.
      GTEST_SKIP() << "the real backend cannot start here: " << e.what();
    }
    UnregisterWindowClass("Probe");
    // The handler counts only kMsgWaveOutDone messages; the first test polls done_ while stepping
    // the loop.
    ASSERT_TRUE(RegisterWindowClass("Probe", [this](WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
      if (msg == kMsgWaveOutDone) ++done_;
      return std::intptr_t{0};
    }));
    window_ = CreateHiddenWindow("Probe");
    dir_ = testmedia::MakeTempDir("orvan-sdl-audio");
  }
  void TearDown() override {
    if (Installed()) Uninstall();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  WindowHandle window_ = 0;
  int done_ = 0;
  std::string dir_;
};

TEST_P(SdlAudio, AWrittenBlockPlaysForItsLengthThenComesBackOnTheGuiThread) {
  ASSERT_GE(WaveOut().DeviceCount(), 1u);
  std::unique_ptr<WaveOutDevice> device;
  ASSERT_EQ(WaveOut().Open(kWaveMapper, PcmFormat{}, window_, device), kWaveOk);
  // 11025 bytes a second for 0.1 s is 1102.5 bytes, rounded up to 1103.
  std::vector<std::uint8_t> samples(1103, 200);  // 100 ms at 11025 bytes a second
  WaveBlock block;
  block.data = samples.data();
  block.length = static_cast<std::uint32_t>(samples.size());
  ASSERT_EQ(device->Prepare(block), kWaveOk);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(device->Write(block), kWaveOk);
  while (done_ == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) Loop().Step(true);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(done_, 1) << "the block never came back";
  EXPECT_TRUE(block.flags.load() & kBlockDone);
  // Played at the format's rate, on a card or without one: never sooner.
  EXPECT_GE(took, std::chrono::milliseconds(90));
  std::uint32_t position = 0;
  ASSERT_EQ(device->Position(position), kWaveOk);
  // After the only block has played, the position equals its 1103-byte length.
  EXPECT_EQ(position, block.length);
  // Nothing queued: the position stands still.
  Loop().Step(false);
  ASSERT_EQ(device->Position(position), kWaveOk);
  EXPECT_EQ(position, block.length);
  // Unprepare comes after Reset, once nothing is left queued.
  ASSERT_EQ(device->Reset(), kWaveOk);
  EXPECT_EQ(device->Unprepare(block), kWaveOk);
}

TEST_P(SdlAudio, MusicPlaysBesideTheEffectsOrNotAtAllWithoutSound) {
  const bool sound = GetParam();
  if (sound && FindSoundFont("", DefaultSoundFonts()).empty()) GTEST_SKIP() << "no General MIDI sound font is installed";
  std::unique_ptr<WaveOutDevice> device;
  ASSERT_EQ(WaveOut().Open(kWaveMapper, PcmFormat{}, window_, device), kWaveOk);
  testmedia::WriteFile(dir_ + "/piece.mid", testmedia::Midi(500));
  ::testing::internal::CaptureStderr();
  std::uint32_t id = 0;
  // SDL's dummy driver has one device: the music must share the effects' output.
  EXPECT_EQ(Music().Open(dir_ + "/piece.mid", 0, id), sound ? kSeqOk : kSeqNoMidiOutput);
  // Play and Close are tried only when Open set a nonzero id.
  if (id) {
    EXPECT_EQ(Music().Play(id, 0), kSeqOk);
    EXPECT_EQ(Music().Close(id), kSeqOk);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a player who chose no sound is told nothing";
}

// Names each instance "Sound" or "NoSound" from its bool.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutSound, SdlAudio, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sound" : "NoSound"; });

}  // namespace
