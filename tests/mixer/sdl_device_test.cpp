// The SDL wave device under SDL's disk driver, which writes what the shared
// output plays (float stereo at 44100 frames a second) to a file at the real
// rate: a cue played through the component at the mixer's rates.
#include <gtest/gtest.h>

#include <algorithm>

#include "mixer/wave_mix_component.h"
#include "mixer/wavemix_internal.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/pcm_rate_converter.h"
#include "platform/sdl/sdl_wave_out.h"
#include "tests/mixer/test_support.h"
#include "tools/wavemix/console_backend.h"

namespace wavemix::test {
namespace {

constexpr std::uint32_t kOutputRate = 44100;  // the disk driver's, which names no rate of its own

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

  // Plays `cue` through a session at `rate` and returns the left channel of
  // everything the output played.
  std::vector<float> PlayAndRecord(const Bytes& cue, std::uint32_t rate) {
    const std::string file = dir_.Write("cue.wav", Wav(1, rate, 8, cue));
    {
      TWaveMix mix(nullptr);
      mix.Session()->format.samplesPerSec = rate;
      mix.Session()->format.avgBytesPerSec = rate;
      mix.SetActivated(true);
      mix.SetChannels(15);
      MixWave* w = mix.OpenWave(file);
      mix.PlayWave(2, w, 0, 0, 0);
      // The audio thread only sets done flags; the loop posts their messages and
      // the pump runs here, on this thread.
      while (mix.WaveInUse(w) || !DeviceQueueEmpty()) platform::Loop().Step(true);
      mix.FreeWave(w);
      platform::Sleep(platform::kSdlOutputTailMs);  // the output's own buffers play out
    }  // closing the device ends the stream
    bool sidesEqual = false;
    std::vector<float> left = DiskOutputLeft(disk_, &sidesEqual);
    EXPECT_TRUE(sidesEqual) << "a mono cue sounds the same on both sides";
    return left;
  }

  TempDir dir_;
  ScopedConfigDir config_{dir_.path()};
  const std::string disk_ = (dir_.path() / "disk.raw").string();
};

TEST_F(SdlDevice, ACueIsHeardWholeInOrderSoonAfterItIsPlayed) {
  Bytes cue(3000);
  for (std::size_t i = 0; i < cue.size(); ++i) cue[i] = static_cast<std::uint8_t>(i % 2 ? 40 + i % 50 : 210 - i % 70);
  for (std::uint32_t rate : {44100u, 22050u, 11025u}) {
    SCOPED_TRACE(rate);
    const std::vector<float> played = PlayAndRecord(cue, rate);
    // What the cue sounds like at the output's rate, alone: the mixer plays a
    // wave up to its final byte.
    const std::size_t heard = cue.size() - 1;
    std::vector<float> alone(cue.size() * kOutputRate / rate + 8, 0.0f);
    std::vector<float> expected(2 * alone.size(), 0.0f);
    platform::PcmRateConverter converter(rate, kOutputRate);
    std::size_t next = 0;
    converter.AddTo(expected.data(), static_cast<int>(alone.size()), [&] {
      return next < heard ? platform::PcmRateConverter::Level(cue[next++]) : 0.0f;
    });
    for (std::size_t i = 0; i < alone.size(); ++i) alone[i] = expected[2 * i];
    const auto firstSound = [](const std::vector<float>& v) {
      return std::find_if(v.begin(), v.end(), [](float s) { return s != 0.0f; }) - v.begin();
    };
    const std::ptrdiff_t start = firstSound(played), offset = firstSound(alone);
    ASSERT_LT(start, static_cast<std::ptrdiff_t>(played.size())) << "nothing was heard";
    // Requested just after the device opened, it starts within about 50 ms.
    EXPECT_LE(start, static_cast<std::ptrdiff_t>(kOutputRate / 20));
    ASSERT_GE(played.size() - static_cast<std::size_t>(start), alone.size() - static_cast<std::size_t>(offset));
    // Every sample, in order: no block lost, repeated or cut short.
    for (std::size_t i = 0; i + static_cast<std::size_t>(offset) < alone.size(); ++i)
      ASSERT_FLOAT_EQ(played[static_cast<std::size_t>(start) + i], alone[static_cast<std::size_t>(offset) + i])
          << "frame " << i;
  }
}

}  // namespace
}  // namespace wavemix::test
