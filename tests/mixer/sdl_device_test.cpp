// The SDL wave device under SDL's disk driver, which writes what the device
// plays to a file at the real rate: a cue played through the component.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "mixer/wave_mix_component.h"
#include "mixer/wavemix_internal.h"
#include "platform/event_loop.h"
#include "platform/sdl/sdl_wave_out.h"
#include "tests/mixer/test_support.h"
#include "tools/wavemix/console_backend.h"

namespace wavemix::test {
namespace {

class SdlDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", disk_.c_str(), 1);
    platform::Install(std::make_unique<wavemix_tool::ConsoleBackend>());
  }
  void TearDown() override {
    platform::Uninstall();
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
  }
  TempDir dir_;
  ScopedConfigDir config_{dir_.path()};
  const std::string disk_ = (dir_.path() / "disk.raw").string();
};

TEST_F(SdlDevice, ACueIsWrittenToTheDiskDriversStream) {
  Bytes cue(4000);
  for (std::size_t i = 0; i < cue.size(); ++i) cue[i] = static_cast<std::uint8_t>(i % 2 ? 40 + i % 50 : 210 - i % 70);
  const std::string file = dir_.Write("cue.wav", Wav(1, 11025, 8, cue));
  {
    TWaveMix mix(nullptr);
    mix.SetActivated(true);
    mix.SetChannels(15);
    MixWave* w = mix.OpenWave(file);
    mix.PlayWave(2, w, 0, 0, 0);
    // The audio thread sets done flags and posts; the pump runs here, on this thread.
    while (mix.WaveInUse(w) || !DeviceQueueEmpty()) platform::Loop().Step(true);
    mix.FreeWave(w);
  }  // closing the device ends the stream
  std::ifstream f(disk_, std::ios::binary);
  const Bytes played((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(played.empty());
  const auto at = std::search(played.begin(), played.end(), cue.begin(), cue.end() - 1);
  ASSERT_NE(at, played.end()) << "the cue is not in the stream";
  // Requested just after the device opened, it starts within two device buffers.
  EXPECT_LE(at - played.begin(), 2 * platform::kSdlDeviceFrames);
  // Silence (128) before it: a device with nothing queued does not stop its stream.
  EXPECT_TRUE(std::all_of(played.begin(), at, [](std::uint8_t v) { return v == 128; }));
}

}  // namespace
}  // namespace wavemix::test
