// TWaveMix: the channel mask and activation rules, the design state, the
// errors it passes on, and what its destruction closes.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "mixer/wave_mix_component.h"
#include "tests/mixer/output_test_support.h"

namespace wavemix::test {
namespace {

// The fixture's TearDown frees every wave that is still live through the component. It then
// destroys the component before OutputTest's own TearDown runs.
class Component : public OutputTest {
 protected:
  void TearDown() override {
    // A wave is freed only while a component exists and the wave is still live, so one the test
    // already freed is not freed twice.
    for (MixWave* w : waves_)
      if (mix_ && IsLiveWave(w)) mix_->FreeWave(w);
    waves_.clear();
    mix_.reset();
    OutputTest::TearDown();
  }
  // Builds the component with nullptr as its constructor argument and keeps its session in
  // session_.
  TWaveMix& Make() {
    mix_ = std::make_unique<TWaveMix>(nullptr);
    session_ = mix_->Session();
    return *mix_;
  }
  // Collects the channels from 0 to kChannelCount - 1 that the component's session does not report
  // as closed.
  std::set<int> OpenChannels() const {
    std::set<int> open;
    for (int c = 0; c < kChannelCount; ++c)
      if (!IsClosed(*mix_->Session(), c)) open.insert(c);
    return open;
  }
  std::unique_ptr<TWaveMix> mix_;
};

struct MaskStep {
  std::uint8_t mask;
  std::set<int> open;
};

// Bit c of the mask opens channel c, so 0b10100101 opens channels 0, 2, 5 and 7. openChannelCount
// follows the number of set bits.
TEST_F(Component, TheChannelMaskOpensAndClosesChannels) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  const MaskStep steps[] = {
      {15, {0, 1, 2, 3}},
      {255, {0, 1, 2, 3, 4, 5, 6, 7}},
      {15, {0, 1, 2, 3}},
      {0, {}},
      {0b10100101, {0, 2, 5, 7}},
      {0b00100110, {1, 2, 5}},
      {255, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0b10000000, {7}},
      {0, {}},
  };
  for (const MaskStep& step : steps) {
    mix.SetChannels(step.mask);
    EXPECT_EQ(mix.Channels(), step.mask);
    EXPECT_EQ(OpenChannels(), step.open) << "mask " << int(step.mask);
    EXPECT_EQ(mix.Session()->openChannelCount, static_cast<int>(step.open.size()));
  }
}

// Channel 2 is in masks 15, 255 and 15 alike, so widening and then narrowing the mask leaves its
// queued wave in place.
TEST_F(Component, ChannelsThatStayOpenKeepTheirQueues) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  mix.SetChannels(15);
  MixWave* w = WaveOfLength(30000);
  mix.PlayWave(2, w, 0, 0, 0);
  mix.SetChannels(255);
  mix.SetChannels(15);
  EXPECT_TRUE(mix.WaveInUse(w));
  ASSERT_NE(mix.Session()->channels[2], nullptr);
  EXPECT_EQ(mix.Session()->channels[2]->wave, w);
}

// Writing a property's current value changes nothing: no second device opens, and a channel closed
// directly is not reopened.
TEST_F(Component, WritingTheSameValueAgainDoesNothing) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  mix.SetActivated(true);
  EXPECT_EQ(Device().Recordings().size(), 1u);  // one device opened
  mix.SetChannels(15);
  // Channel 3 closed behind the component's back stays closed: the mask did not change.
  WaveMixCloseChannel(mix.Session(), 3, 0);
  mix.SetChannels(15);
  EXPECT_EQ(OpenChannels(), (std::set<int>{0, 1, 2}));
  mix.SetActivated(false);
  EXPECT_EQ(Device().OpenDevices(), 0u);
  EXPECT_FALSE(mix.Activated());
}

// In design mode, Activated is stored without opening a device or activating the session.
TEST_F(Component, WhileDesignedActivatedIsOnlyStored) {
  TWaveMix& mix = Make();
  mix.SetDesigning(true);
  mix.SetActivated(true);
  EXPECT_TRUE(mix.Activated());
  EXPECT_EQ(Device().OpenDevices(), 0u);
  EXPECT_EQ(mix.Session()->active, 0);
  mix.SetChannels(15);  // the mask acts in the design environment too
  EXPECT_EQ(OpenChannels(), (std::set<int>{0, 1, 2, 3}));
}

// A device that reports kWaveErrorAllocated on open makes activation fail with the mixer's message
// and leaves Activated false.
TEST_F(Component, AFailedActivationKeepsTheOldValue) {
  platform::VirtualWaveOut::DeviceConfig busy;
  busy.openError = platform::kWaveErrorAllocated;
  UseDevices({busy});
  TWaveMix& mix = Make();
  EXPECT_EQ(ErrorText([&] { mix.SetActivated(true); }), "Failed to open waveform output device #4");
  EXPECT_FALSE(mix.Activated());
}

// Mixer errors surface as error text. Channel 4 is outside mask 15, so it was never opened.
TEST_F(Component, PassesTheMixersErrorsOn) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  mix.SetChannels(15);
  MixWave* w = WaveOfLength(100);
  EXPECT_EQ(ErrorText([&] { mix.PlayWave(4, w, 0, 0, 0); }), "The specified channel was not open");
  EXPECT_EQ(ErrorText([&] { mix.PlayWave(0, nullptr, 0, 0, 0); }), "nil wave pointer passed to WaveMixPlay!");
  EXPECT_EQ(ErrorText([&] { mix.FreeWave(nullptr); }), "The given pointer was not valid");
  EXPECT_EQ(ErrorText([&] { mix.OpenWave((files_.path() / "missing.wav").string()); }).rfind("Failed to open", 0), 0u);
}

// A second component fails to construct while the first exists, and the failed construction leaves
// the first one working.
TEST_F(Component, OnlyOneAtATime) {
  TWaveMix& first = Make();
  first.SetActivated(true);
  first.SetChannels(1);
  EXPECT_EQ(ErrorText([&] { TWaveMix second(nullptr); }), "Session already initialized");
  first.PlayWave(0, WaveOfLength(100), 0, 0, 0);
  EXPECT_FALSE(DeviceQueueEmpty());
}

TEST_F(Component, WithoutAnOutputDeviceThereIsNoMixer) {
  UseDevices({});
  EXPECT_EQ(ErrorText([&] { TWaveMix mix(nullptr); }), "No wave output devices available");
}

// Every channel holds a wave. mixLruChannel makes the mixer pick the least recently used channel
// instead of 5, and PlayParams reports it: channel 0, the first one played.
TEST_F(Component, TheLeastRecentlyUsedChannelIsReportedBack) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  mix.SetChannels(255);
  MixWave* w = WaveOfLength(30000);
  for (int c = 0; c < kChannelCount; ++c) mix.PlayWave(c, w, 0, 0, 0);
  mix.PlayWave(5, w, 0, mixLruChannel, 0);
  EXPECT_EQ(mix.PlayParams().channel, 0);
}

TEST_F(Component, AWaveIsInUseUntilItHasPlayed) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  mix.SetChannels(15);
  MixWave* w = WaveOfLength(3000);
  EXPECT_FALSE(mix.WaveInUse(w));
  mix.PlayWave(2, w, 0, 0, 0);
  EXPECT_TRUE(mix.WaveInUse(w));
  RunFor(200);  // 2205 of its 3000 bytes
  EXPECT_TRUE(mix.WaveInUse(w));
  RunUntilQuiet();
  EXPECT_FALSE(mix.WaveInUse(w));
}

// Destroying the component closes the device and the session and returns every play node, but
// leaves loaded waves alone.
TEST_F(Component, DestructionClosesChannelsDeviceAndSession) {
  TWaveMix& mix = Make();
  mix.SetActivated(true);
  mix.SetChannels(15);
  MixWave* w = WaveOfLength(30000);
  mix.PlayWave(0, w, 0, 0, 0);
  mix.PlayWave(1, w, 0, 0, 0);
  mix_.reset();
  // Otherwise session_ would still point at the destroyed component's session.
  session_ = nullptr;
  EXPECT_EQ(Device().OpenDevices(), 0u);
  EXPECT_EQ(currentSession, nullptr);
  EXPECT_EQ(deviceOwner, nullptr);
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount);
  EXPECT_TRUE(IsLiveWave(w));  // waves belong to whoever loaded them
  // Another component can start afresh.
  TWaveMix& again = Make();
  again.SetActivated(true);
  again.SetChannels(1);
  again.PlayWave(0, w, 0, 0, 0);
}

}  // namespace
}  // namespace wavemix::test
