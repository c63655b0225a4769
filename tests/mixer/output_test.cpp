// The output engine on the virtual device: the timeline, the pump keeping the
// device supplied, running dry during a sleep, the remix strategies, activation
// and deactivation, and what opening the device undoes when it fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "tests/mixer/output_test_support.h"

namespace wavemix::test {
namespace {

Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes Mix2(const Bytes& a, const Bytes& b) {
  Bytes out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = static_cast<std::uint8_t>(std::clamp(a[i] + b[i] - 128, 0, 255));
  return out;
}

// ---- the timeline ----

struct ClockCase {
  const char* rateCode;
  std::int32_t resyncAt;
  std::uint32_t ms;
  std::int32_t position;
};

class Timeline : public OutputTest {};

TEST_F(Timeline, TheClockPositionCountsBytesSinceTheLastResynchronisation) {
  const ClockCase cases[] = {
      {"11", 0, 0, 0},      {"11", 0, 1, 11},     {"11", 0, 20, 220},    {"22", 0, 1, 22},
      {"44", 0, 3, 132},    {"11", 0, 1000, 11025},
      // The clock keeps whole milliseconds: 5000 bytes at 11025 a second is
      // taken as 453 ms, so it reads 4994 at once and 5005 a millisecond later.
      {"11", 5000, 0, 4994}, {"11", 5000, 1, 5005},
      // 100 s x 44100 bytes a second overflows 32 bits before the division.
      {"44", 0, 100000, 4410000},
  };
  for (const ClockCase& c : cases) {
    WriteSettings(std::string("[default]\nSamplesPerSec=") + c.rateCode + "\n");
    MixSession* s = Init();
    SetCurrentPosition(*s, c.resyncAt);
    EXPECT_EQ(s->mixPosition, c.resyncAt);
    Backend().Advance(c.ms);
    EXPECT_EQ(GetCurrentPosition(*s, 0), c.position) << "rate " << c.rateCode << ", " << c.ms << " ms";
    WaveMixCloseSession(s);
    session_ = nullptr;
  }
}

TEST_F(Timeline, DeviceAndClockAgreeAndAResetDoesNotJump) {
  WriteSettings("[default]\nGoodWavePos=1\n");
  MixSession* s = Ready();
  SetCurrentPosition(*s, 7000);  // the device has played nothing yet
  EXPECT_EQ(GetCurrentPosition(*s, 1), 7000);
  SetCurrentPosition(*s, 0);
  MixWave* w = Load(Wav(1, 11025, 8, Ramp(20000)));
  Play(0, w);
  RunFor(100);
  EXPECT_EQ(GetCurrentPosition(*s, 1), 1102);  // 100 ms of 11025 bytes a second
  EXPECT_EQ(GetCurrentPosition(*s, 0), 1102);
  // The device's own count restarts at 0; the timeline carries on from where it was.
  ResetDevicePosition(*s);
  EXPECT_EQ(GetCurrentPosition(*s, 1), 1102);
  EXPECT_EQ(GetCurrentPosition(*s, 0), 99 * 11025 / 1000);  // 1102 bytes taken as 99 whole ms
}

// ---- the pump ----

class Pump : public OutputTest {};

TEST_F(Pump, PlaysAWaveToItsEndThenTheDeviceRunsDry) {
  MixSession* s = Ready();
  const Bytes samples = Ramp(10000);
  MixWave* w = Load(Wav(1, 11025, 8, samples));
  Play(0, w);
  EXPECT_EQ(s->mixPosition, 3 * 2048);  // a cold start fills every block at once
  RunUntilQuiet();
  const Bytes& played = Played().stream;
  ASSERT_GE(played.size(), 10240u);
  // All of it but the final byte, then silence to the end of the fifth block.
  EXPECT_EQ(Slice(played, 0, 9999), Slice(samples, 0, 9999));
  EXPECT_EQ(Slice(played, 9999, played.size()), Bytes(played.size() - 9999, kSilence));
  // The device ran dry when the fifth block ended; the finished wave left its channel.
  EXPECT_EQ(Backend().Now(), 929u);  // 10240 bytes at 11025 a second
  EXPECT_EQ(s->channels[0], nullptr);
  EXPECT_TRUE(DeviceQueueEmpty());
  for (int i = 0; i < s->blockCount; ++i) EXPECT_EQ(outputBlocks[i]->available, 1);
}

// What a program that plays and waits asks: is anything still to be heard?
TEST_F(Pump, ASessionSoundsUntilItsLastBlockHasPlayed) {
  MixSession* s = Ready();
  EXPECT_FALSE(WaveMixSounding(s));
  MixWave* w = Load(Wav(1, 11025, 8, Ramp(5000)));
  Play(0, w);
  EXPECT_TRUE(WaveMixSounding(s));
  RunFor(400);  // the wave is mixed to its end, but the device still holds blocks of it
  EXPECT_TRUE(WaveMixSounding(s));
  RunUntilQuiet();
  EXPECT_FALSE(WaveMixSounding(s));
  Play(1, w, 0, kLoopForever);  // endless: it sounds until flushed
  RunFor(2000);
  EXPECT_TRUE(WaveMixSounding(s));
  WaveMixFlushChannel(s, 1, 0);
  RunUntilQuiet();
  EXPECT_FALSE(WaveMixSounding(s));
  EXPECT_THROW(WaveMixSounding(nullptr), EWaveMixError);
}

TEST_F(Pump, ASleepLetsTheDeviceRunDryAndTheWaveGoesOnAfterIt) {
  Ready();
  const Bytes samples = Ramp(20000);
  MixWave* w = Load(Wav(1, 11025, 8, samples));
  Play(0, w);
  platform::Sleep(1000);  // nothing is dispatched: the three queued blocks play out
  RunUntilQuiet();
  const auto& rec = Played();
  const Bytes& played = rec.stream;
  EXPECT_EQ(Slice(played, 0, 6144), Slice(samples, 0, 6144));
  // Silent from the end of the third block until the sleep ends at 11025 bytes.
  EXPECT_EQ(Slice(played, 6144, 11025), Bytes(11025 - 6144, kSilence));
  // Then the wave continues where the device had stopped, shifted in time.
  EXPECT_EQ(Slice(played, 11025, 11025 + 13855), Slice(samples, 6144, 19999));
  ASSERT_FALSE(rec.gaps.empty());
  EXPECT_EQ(rec.gaps[0].fromMs, 558u);  // 6144 bytes at 11025 a second, rounded up
  EXPECT_EQ(rec.gaps[0].toMs, 1000u);
  EXPECT_EQ(rec.gaps[0].atByte, 6144u);
  EXPECT_EQ(rec.gaps[0].bytes, 11025u - 6144u);
  EXPECT_FALSE(rec.gaps[0].paused);
}

TEST_F(Pump, WavesOnTwoChannelsAreMixed) {
  Ready();
  const Bytes a = Ramp(5000, 10), b = Ramp(3000, 200);
  // Held and placed together, so that both start at 0.
  Play(0, Load(Wav(1, 11025, 8, a), "a.wav"), mixWait);
  Play(5, Load(Wav(1, 11025, 8, b), "b.wav"));
  RunUntilQuiet();
  const Bytes& played = Played().stream;
  EXPECT_EQ(Slice(played, 0, 2999), Mix2(Slice(a, 0, 2999), Slice(b, 0, 2999)));
  EXPECT_EQ(Slice(played, 2999, 4999), Slice(a, 2999, 4999));
}

// ---- remixing ----

class Remix : public OutputTest {};

TEST_F(Remix, AFlushStopsTheChannelAtOnceAndTheOthersPlayOn) {
  Ready();
  const Bytes a = Ramp(30000, 1), b = Ramp(30000, 90);
  Play(0, Load(Wav(1, 11025, 8, a), "a.wav"), mixWait);
  Play(1, Load(Wav(1, 11025, 8, b), "b.wav"));
  RunFor(100);
  WaveMixFlushChannel(session_, 1, 0);
  RunFor(500);
  const Bytes& played = Played().stream;
  ASSERT_GE(played.size(), 6615u);
  EXPECT_EQ(Slice(played, 0, 1102), Mix2(Slice(a, 0, 1102), Slice(b, 0, 1102)));
  // From the moment of the flush (100 ms = 1102 bytes) only channel 0 is heard.
  EXPECT_EQ(Slice(played, 1102, 6615), Slice(a, 1102, 6615));
}

TEST_F(Remix, HighPriorityCutsIntoMixedOutputWithTheResetStrategy) {
  Ready();
  const Bytes a = Ramp(30000, 1), b = Ramp(1000, 90);
  Play(0, Load(Wav(1, 11025, 8, a), "a.wav"));
  RunFor(100);
  Play(1, Load(Wav(1, 11025, 8, b), "b.wav"), mixHighPriority);  // starts now, at 1102
  RunFor(500);
  const Bytes& played = Played().stream;
  EXPECT_EQ(Slice(played, 0, 1102), Slice(a, 0, 1102));
  EXPECT_EQ(Slice(played, 1102, 2101), Mix2(Slice(a, 1102, 2101), Slice(b, 0, 999)));
  EXPECT_EQ(Slice(played, 2101, 5000), Slice(a, 2101, 5000));
}

TEST_F(Remix, TheDelayStrategyWaitsForTheMixedOutput) {
  WriteSettings("[default]\nRemix=2\n");
  MixSession* s = Ready();
  const Bytes a = Ramp(30000, 1), b = Ramp(1000, 90);
  Play(0, Load(Wav(1, 11025, 8, a), "a.wav"));
  RunFor(100);
  const std::int32_t mixed = s->mixPosition;  // three blocks, none finished yet
  ASSERT_EQ(mixed, 3 * 2048);
  Play(1, Load(Wav(1, 11025, 8, b), "b.wav"), mixHighPriority);
  RunFor(1000);
  const Bytes& played = Played().stream;
  EXPECT_EQ(Slice(played, 0, 6144), Slice(a, 0, 6144));
  EXPECT_EQ(Slice(played, 6144, 7143), Mix2(Slice(a, 6144, 7143), Slice(b, 0, 999)));
}

// A request that places a held high-priority wave and then its own, queued
// behind a wave still to be mixed: only a node inside the mixed output waits.
TEST_F(Remix, TheDelayStrategyNeverMovesAWaveBackIntoTheOneBeforeIt) {
  WriteSettings("[default]\nRemix=2\n");
  MixSession* s = Ready();
  Play(0, Load(Wav(1, 11025, 8, Ramp(10000)), "a.wav"));
  RunFor(100);
  ASSERT_EQ(s->mixPosition, 3 * 2048);
  Play(1, Load(Wav(1, 11025, 8, Ramp(500)), "held.wav"), mixWait | mixHighPriority);
  Play(0, Load(Wav(1, 11025, 8, Ramp(700)), "next.wav"));
  const PlayNode* first = s->channels[0];
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->start, first->end) << "the queued wave follows the one before it";
  EXPECT_EQ(first->next->end, first->end + 699);
}

TEST_F(Remix, TheDelayStrategyKeepsAnOverlongWaveFinite) {
  WriteSettings("[default]\nRemix=2\n");
  MixSession* s = Ready();
  Play(0, Load(Wav(1, 11025, 8, Ramp(30000)), "a.wav"));
  RunFor(100);
  const std::int32_t mixed = s->mixPosition;
  // 65535 plays of 40000 bytes end at the top of the timeline; moved behind the
  // mixed output they still end there, and do not turn endless.
  Play(1, Load(Wav(1, 11025, 8, Ramp(40000)), "b.wav"), mixHighPriority, 0xFFFE);
  ASSERT_NE(s->channels[1], nullptr);
  EXPECT_EQ(s->channels[1]->start, mixed);
  EXPECT_EQ(s->channels[1]->end, kNoEnd - 1);
}

TEST_F(Remix, BlocksTheRemixDoesNotFillStayFree) {
  WriteSettings("[default]\nWaveBlocks=6\nWaveBlockLen=512\n");
  MixSession* s = Ready();
  const Bytes samples = Ramp(600);
  Play(0, Load(Wav(1, 11025, 8, samples)));
  ResetRemix(0, nullptr);
  int queued = 0;
  for (OutputBlock* b = deviceQueueHead; b; b = b->next) ++queued;
  EXPECT_EQ(queued, 2);  // 600 bytes fill two blocks of 512
  EXPECT_EQ(std::count_if(outputBlocks, outputBlocks + 6, [](OutputBlock* b) { return b->available == 1; }), 4);
  EXPECT_EQ(s->mixPosition, 1024);
  // The next pump can take them; the rebuilt output plays as it should.
  OutputBlock* next = GetFreeBlock();
  EXPECT_EQ(next, outputBlocks[2]);
  next->available = 1;
  RunUntilQuiet();
  EXPECT_EQ(Slice(Played().stream, 0, 599), Slice(samples, 0, 599));
  EXPECT_EQ(Slice(Played().stream, 599, 1024), Bytes(1024 - 599, kSilence));
}

// ---- activation ----

class Activation : public OutputTest {};

TEST_F(Activation, DeactivatingAndReactivatingResumesALongWave) {
  MixSession* s = Ready();
  const Bytes samples = Ramp(30000);
  Play(0, Load(Wav(1, 11025, 8, samples)));
  RunFor(1000);
  WaveMixActivate(s, false);
  EXPECT_EQ(s->mixPosition, 11025);  // what was playing when the device closed
  EXPECT_EQ(Device().OpenDevices(), 0u);
  EXPECT_EQ(s->channels[0] != nullptr, true);  // the queue is kept
  Backend().Advance(5000);
  WaveMixActivate(s, true);
  RunUntilQuiet();
  const auto& recordings = Device().Recordings();
  ASSERT_EQ(recordings.size(), 2u);
  EXPECT_EQ(Slice(recordings[0]->stream, 0, 11025), Slice(samples, 0, 11025));
  EXPECT_EQ(Slice(recordings[1]->stream, 0, 29999 - 11025), Slice(samples, 11025, 29999));
}

TEST_F(Activation, TheOwnerActivatesOnceAndNoOtherSessionGetsTheDevice) {
  MixSession* first = Ready();
  WaveMixActivate(first, true);
  EXPECT_EQ(Device().Recordings().size(), 1u);
  // A second session can only exist while the unit has lost track of the first.
  currentSession = nullptr;
  MixSession* second = WaveMixInit();
  EXPECT_EQ(ErrorText([&] { WaveMixActivate(second, true); }), "Resource is already allocated to a process");
  EXPECT_EQ(second->active, 0);
  EXPECT_EQ(deviceOwner, first);
  WaveMixCloseSession(second);
  // The first one still plays.
  Play(0, WaveOfLength(100));
  EXPECT_FALSE(DeviceQueueEmpty());
}

struct OpenFault {
  platform::VirtualWaveOut::DeviceConfig device;
  std::string message;
  bool onceOnly;  // a second activation succeeds
};

TEST_F(Activation, AFailedDeviceOpenUndoesEverything) {
  platform::VirtualWaveOut::DeviceConfig refusing, badPrepare;
  refusing.openError = platform::kWaveErrorAllocated;
  badPrepare.failingPrepare = 3;
  const OpenFault faults[] = {
      {refusing, "Failed to open waveform output device #4", false},
      {badPrepare, "Unable to prepare wave header #7", true},
  };
  for (const OpenFault& f : faults) {
    UseDevices({f.device});
    MixSession* s = Init();
    WaveMixOpenChannel(s, 0, mixOpenAll);
    EXPECT_EQ(ErrorText([&] { WaveMixActivate(s, true); }), f.message);
    EXPECT_EQ(s->active, 0);
    EXPECT_FALSE(s->waveOut);
    EXPECT_EQ(s->callbackWindow, 0u);
    EXPECT_EQ(deviceOwner, nullptr);
    EXPECT_EQ(Device().OpenDevices(), 0u);
    EXPECT_TRUE(std::all_of(outputBlocks, outputBlocks + kOutputBlockCount, [](OutputBlock* b) { return !b; }));
    if (f.onceOnly) {
      WaveMixActivate(s, true);
      Play(0, WaveOfLength(100));
      RunUntilQuiet();
      EXPECT_NE(Played().stream[0], kSilence);
      for (MixWave* w : waves_) WaveMixFreeWave(s, w);
      waves_.clear();
    }
    WaveMixCloseSession(s);
    session_ = nullptr;
  }
}

TEST_F(Activation, AFailedWriteFreesTheBlockAndWhatWasWrittenPlays) {
  platform::VirtualWaveOut::DeviceConfig device;
  device.failingWrite = 1;  // the second block of the cold start
  UseDevices({device});
  MixSession* s = Ready();
  const Bytes samples = Ramp(20000);
  MixWave* w = Load(Wav(1, 11025, 8, samples));
  EXPECT_EQ(ErrorText([&] { Play(0, w); }), "Failed to write block to device");
  EXPECT_NE(s->channels[0], nullptr);  // the request stays placed
  EXPECT_EQ(deviceQueueHead, outputBlocks[0]);
  EXPECT_EQ(deviceQueueHead->next, nullptr);
  EXPECT_EQ(outputBlocks[1]->available, 1);
  RunFor(400);
  // The first block was not left on a paused device. The lost block's bytes are
  // skipped, since the mix position had moved past them; what follows comes
  // when the first block's done message has been handled, within a millisecond.
  const Bytes& played = Played().stream;
  EXPECT_EQ(Slice(played, 0, 2048), Slice(samples, 0, 2048));
  const Bytes next = Slice(samples, 4096, 6144);
  const auto at = std::search(played.begin() + 2048, played.end(), next.begin(), next.end());
  ASSERT_NE(at, played.end());
  EXPECT_LE(at - played.begin(), 2048 + 11);
  EXPECT_EQ(Slice(played, 2048, static_cast<std::size_t>(at - played.begin())),
            Bytes(static_cast<std::size_t>(at - played.begin()) - 2048, kSilence));
}

TEST_F(Activation, AFailedWriteDuringARemixFreesTheBlocksBehindIt) {
  platform::VirtualWaveOut::DeviceConfig device;
  device.failingWrite = 3;  // the first block written again by the remix
  UseDevices({device});
  MixSession* s = Ready();
  MixWave* a = Load(Wav(1, 11025, 8, Ramp(30000)), "a.wav");
  MixWave* b = Load(Wav(1, 11025, 8, Ramp(500)), "b.wav");
  Play(0, a);
  EXPECT_EQ(ErrorText([&] { Play(1, b, mixHighPriority); }), "Failed to write block to device");
  EXPECT_TRUE(DeviceQueueEmpty());
  for (int i = 0; i < s->blockCount; ++i) EXPECT_EQ(outputBlocks[i]->available, 1) << i;
  // The session is not stuck: the next request starts the device again.
  Play(2, b);
  RunFor(50);
  EXPECT_FALSE(Played().stream.empty());
  EXPECT_NE(Played().stream.back(), kSilence);
}

}  // namespace
}  // namespace wavemix::test
