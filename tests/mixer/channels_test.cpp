// Channels and play requests: opening, flushing and closing, the play request's
// checks and placement on the timeline, the node pool, freeing waves, and the
// release of finished nodes.
#include <gtest/gtest.h>

#include <functional>

#include "mixer/wavemix_internal.h"
#include "platform/window.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

class Channels : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    s_ = Init();
  }
  // Opens the channels of `mask` and takes the device.
  void Ready(unsigned mask = 0xFF) {
    for (int c = 0; c < kChannelCount; ++c)
      if (mask & (1u << c)) WaveMixOpenChannel(s_, c, mixOpenOne);
    WaveMixActivate(s_, true);
  }
  MixPlayParams Params(int channel, MixWave* wave, std::uint32_t flags = 0, std::uint16_t loops = 0) {
    return MixPlayParams(s_, channel, wave, flags, loops);
  }
  void Play(int channel, MixWave* wave, std::uint32_t flags = 0, std::uint16_t loops = 0) {
    MixPlayParams p = Params(channel, wave, flags, loops);
    WaveMixPlay(&p);
  }
  // (start, end) of each node queued on a channel, in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> Queue(int channel) {
    std::vector<std::pair<std::int32_t, std::int32_t>> q;
    for (PlayNode* n = s_->channels[channel]; n; n = n->next) q.emplace_back(n->start, n->end);
    return q;
  }
  std::vector<MixWave*> QueueWaves(int channel) {
    std::vector<MixWave*> q;
    for (PlayNode* n = s_->channels[channel]; n; n = n->next) q.push_back(n->wave);
    return q;
  }
  MixSession* s_ = nullptr;
};

using Pos = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(Channels, OpenChecksItsArgumentsInOrder) {
  WaveMixOpenChannel(s_, 3, mixOpenOne);
  const struct {
    int channel, flags;
    const char* message;
  } cases[] = {
      {3, 3, "Invalid Flags"},         {-1, 3, "Invalid Flags"},
      {8, mixOpenOne, "Invalid channel number"}, {-1, mixOpenOne, "Invalid channel number"},
      {0, mixOpenCount, "Invalid number of channels"}, {9, mixOpenCount, "Invalid number of channels"},
      {3, mixOpenOne, "The channel has already been opened"},
      {3, -1, "Invalid flag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " flags " << c.flags);
    EXPECT_EQ(ErrorText([&] { WaveMixOpenChannel(s_, c.channel, c.flags); }), c.message);
  }
  EXPECT_EQ(s_->openChannelCount, 1);
}

TEST_F(Channels, OpenAllAndOpenCountLeaveOpenChannelsAlone) {
  WaveMixOpenChannel(s_, 5, mixOpenOne);
  WaveMixOpenChannel(s_, 3, mixOpenCount);  // 0, 1, 2
  EXPECT_EQ(s_->openChannelCount, 4);
  for (int c : {0, 1, 2, 5}) EXPECT_FALSE(IsClosed(*s_, c));
  for (int c : {3, 4, 6, 7}) EXPECT_TRUE(IsClosed(*s_, c));
  WaveMixOpenChannel(s_, 0, mixOpenAll);
  EXPECT_EQ(s_->openChannelCount, 8);
  WaveMixOpenChannel(s_, 8, mixOpenCount);
  EXPECT_EQ(s_->openChannelCount, 8);
}

TEST_F(Channels, FlushAndCloseCheckTheChannel) {
  WaveMixOpenChannel(s_, 1, mixOpenOne);
  for (auto op : {&WaveMixFlushChannel, &WaveMixCloseChannel}) {
    EXPECT_EQ(ErrorText([&] { op(s_, 8, 0); }), "Invalid channel number");
    EXPECT_EQ(ErrorText([&] { op(s_, -1, mixNoRemix); }), "Invalid channel number");
    EXPECT_EQ(ErrorText([&] { op(s_, 2, 0); }), "The specified channel was not open");
    // With mixFlushAll the channel argument is not looked at.
    EXPECT_EQ(ErrorText([&] { op(s_, 99, mixFlushAll); }), "(no error)");
  }
  EXPECT_EQ(s_->openChannelCount, 0);
  EXPECT_EQ(ErrorText([&] { WaveMixCloseChannel(s_, 1, 0); }), "The specified channel was not open");
}

TEST_F(Channels, FlushEmptiesAndCloseAlsoCloses) {
  Ready(0b111);
  MixWave* w = WaveOfLength(100);
  Play(0, w);
  Play(0, w);
  Play(1, w);
  Play(2, w);
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount - 4);
  WaveMixFlushChannel(s_, 0, 0);
  EXPECT_EQ(s_->channels[0], nullptr);
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount - 2);
  WaveMixCloseChannel(s_, 1, 0);
  EXPECT_TRUE(IsClosed(*s_, 1));
  EXPECT_EQ(s_->openChannelCount, 2);
  WaveMixCloseChannel(s_, 0, mixFlushAll);
  EXPECT_EQ(s_->openChannelCount, 0);
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount);
}

TEST_F(Channels, PlayChecksItsRequestInOrder) {
  MixWave* w = WaveOfLength(10);
  MixSession* closed = nullptr;
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(nullptr); }), "nil parameters pointer passed to WaveMixPlay");
  MixPlayParams p = Params(0, nullptr);
  p.session = closed;
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "Invalid Session handle");
  p.session = s_;
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "nil wave pointer passed to WaveMixPlay!");
  p.wave = w;
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "Wave device not allocated, call WaveMixActivate(hMixSession,TRUE)");
  WaveMixActivate(s_, true);
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "You must open a channel before you can play a wave");
  WaveMixOpenChannel(s_, 1, mixOpenOne);
  EXPECT_EQ(s_->playCounter, 0);
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "The specified channel was not open");
  // The refused request still counted and stamped its channel.
  EXPECT_EQ(s_->playCounter, 1);
  EXPECT_EQ(s_->channelStamp[0], 1);
  for (int bad : {8, -1, 1000}) {
    p.channel = bad;
    EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "The specified channel was not open");
  }
  EXPECT_EQ(s_->playCounter, 4);
  p.channel = 1;
  WaveMixPlay(&p);
  EXPECT_EQ(s_->channelStamp[1], 5);
  // Closing a channel and playing on it.
  WaveMixCloseChannel(s_, 1, 0);
  WaveMixOpenChannel(s_, 2, mixOpenOne);
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "The specified channel was not open");
}

TEST_F(Channels, PlacesRequestsOnTheTimeline) {
  Ready();
  MixWave* w1000 = WaveOfLength(1000);
  MixWave* w300 = WaveOfLength(300);
  // Keeps the timeline from restarting at 0 when the rest of the channels are idle.
  Play(7, w1000, 0, kLoopForever);
  EXPECT_EQ(Queue(7), (Pos{{0, kNoEnd}}));

  s_->mixPosition = 5000;
  Play(0, w1000, 0, 2);
  EXPECT_EQ(Queue(0), (Pos{{5000, 7999}}));  // one byte short of three full lengths
  // Behind a wave that ends after the mix position: exactly at its end.
  Play(0, w300);
  EXPECT_EQ(Queue(0), (Pos{{5000, 7999}, {7999, 8298}}));
  // Behind a wave that ended before the mix position: at the mix position.
  s_->mixPosition = 9000;
  Play(0, w300);
  EXPECT_EQ(Queue(0), (Pos{{5000, 7999}, {7999, 8298}, {9000, 9299}}));
  // High priority right after the channel's last wave even if that is already mixed.
  s_->mixPosition = 9500;
  Play(0, w300, mixHighPriority);
  EXPECT_EQ(Queue(0).back(), (std::pair<std::int32_t, std::int32_t>{9299, 9598}));
  // ... which needs a remix: the reset strategy rewinds the mix to its start and
  // mixes every block again from there.
  EXPECT_EQ(s_->mixPosition, 9299 + s_->blockCount * s_->blockLength);
}

TEST_F(Channels, EndlessAndOverlongEnds) {
  Ready();
  MixWave* w = WaveOfLength(1000);
  Play(7, w, 0, kLoopForever);
  Play(7, w);  // behind an endless wave: starts at "never", so never ends
  EXPECT_EQ(Queue(7), (Pos{{0, kNoEnd}, {kNoEnd, kNoEnd}}));
  // Near the top of the 32-bit timeline a wave ends at its last position
  // instead of wrapping round to before its start, where it would never sound.
  s_->mixPosition = kNoEnd - 499;
  Play(0, w, 0, 1);
  EXPECT_EQ(Queue(0), (Pos{{kNoEnd - 499, kNoEnd - 1}}));
  // 65535 plays of a 40000-byte wave run past 2^31: they end there as well.
  WaveMixFlushChannel(s_, 0, mixNoRemix);
  s_->mixPosition = 0;
  Play(0, WaveOfLength(40000), 0, 0xFFFE);
  EXPECT_EQ(Queue(0), (Pos{{0, kNoEnd - 1}}));
}

TEST_F(Channels, LoopedLengthsStopAtTheTopOfTheTimeline) {
  Ready();
  MixWave* w = WaveOfLength(100000);
  Play(7, w, 0, kLoopForever);  // keeps the timeline from restarting at 0
  // 21474 plays are 2,147,400,000 bytes: from 83,647 they end exactly on the
  // timeline's last position, kNoEnd - 1.
  const struct {
    std::int32_t start;
    std::uint16_t loops;
    std::int32_t end;
  } cases[] = {
      {0, 21473, 2147399999},            // fits with room to spare
      {83646, 21473, kNoEnd - 2},         // one short of the top
      {83647, 21473, kNoEnd - 1},         // exactly to the top
      {83648, 21473, kNoEnd - 1},         // one past: held at the top
      {0, 21474, kNoEnd - 1},             // the product passes 2^31
      {0, 42949, kNoEnd - 1},             // and 2^32, which used to leave 32 KB
      {kNoEnd - 10, 0, kNoEnd - 1},       // a single play near the top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " loops " << c.loops);
    WaveMixFlushChannel(s_, 0, mixNoRemix);
    s_->mixPosition = c.start;
    Play(0, w, 0, c.loops);
    EXPECT_EQ(Queue(0), (Pos{{c.start, c.end}}));
  }
}

TEST_F(Channels, ARequestOnAnIdleSessionRestartsTheTimeline) {
  Ready();
  s_->mixPosition = 4000;
  Play(3, WaveOfLength(10));
  EXPECT_EQ(Queue(3), (Pos{{0, 9}}));
  EXPECT_EQ(s_->mixPosition, s_->blockLength);  // one block from 0 holds all of it
}

TEST_F(Channels, ClearQueueReplacesTheChannelsQueue) {
  Ready();
  MixWave* a = WaveOfLength(100);
  MixWave* b = WaveOfLength(50);
  Play(7, a, 0, kLoopForever);
  s_->mixPosition = 200;
  Play(0, a);
  Play(0, a);
  Play(1, a);
  const int freeBefore = FreePlayNodeCount();
  Play(0, b, mixClearQueue);
  EXPECT_EQ(QueueWaves(0), std::vector<MixWave*>{b});
  EXPECT_EQ(Queue(0), (Pos{{200, 249}}));
  EXPECT_EQ(FreePlayNodeCount(), freeBefore + 1);  // two returned, one taken
  EXPECT_EQ(QueueWaves(1), std::vector<MixWave*>{a});
  // With high priority it starts at the current play position.
  Play(1, b, mixClearQueue | mixHighPriority);
  EXPECT_EQ(Queue(1), (Pos{{0, 49}}));
}

TEST_F(Channels, LeastRecentlyUsedChoosesAChannel) {
  Ready(0b1111);
  MixWave* w = WaveOfLength(10);
  for (int c = 0; c < 4; ++c) Play(c, w, 0, kLoopForever);  // stamps 1..4, all busy
  MixPlayParams p = Params(6, w, mixLruChannel);
  WaveMixPlay(&p);
  EXPECT_EQ(p.channel, 0);  // the oldest stamp, written back into the caller's record
  EXPECT_EQ(s_->channelStamp[0], 5);
  p = Params(6, w, mixLruChannel);
  WaveMixPlay(&p);
  EXPECT_EQ(p.channel, 1);
  EXPECT_EQ(QueueWaves(1).size(), 2u);
}

TEST_F(Channels, LeastRecentlyUsedStopsAtAnIdleCandidate) {
  Ready(0b1111);
  MixWave* w = WaveOfLength(10);
  Play(0, w, 0, kLoopForever);
  Play(2, w, 0, kLoopForever);
  s_->channelStamp[0] = 10;
  s_->channelStamp[1] = 5;  // idle
  s_->channelStamp[2] = 1;  // older, but the search has stopped before it
  s_->channelStamp[3] = 7;
  MixPlayParams p = Params(0, w, mixLruChannel);
  WaveMixPlay(&p);
  EXPECT_EQ(p.channel, 1);
}

TEST_F(Channels, LeastRecentlyUsedFromAClosedChannelZero) {
  Ready(0b0010);  // only channel 1
  MixWave* w = WaveOfLength(10);
  // Channel 0 was stamped by an earlier refused request; channel 1 is older.
  MixPlayParams p = Params(1, w);
  WaveMixPlay(&p);  // stamp[1] = 1
  p = Params(0, w);
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "The specified channel was not open");  // stamp[0] = 2
  p = Params(0, w, mixLruChannel);
  WaveMixPlay(&p);
  EXPECT_EQ(p.channel, 1);
  // With every open channel fresher than closed channel 0, the request fails on it.
  p = Params(0, w, mixLruChannel);
  EXPECT_EQ(ErrorText([&] { WaveMixPlay(&p); }), "The specified channel was not open");
  EXPECT_EQ(p.channel, 0);
}

TEST_F(Channels, WaitHoldsRequestsUntilTheNextPlainOne) {
  Ready();
  MixWave* a = WaveOfLength(10);
  MixWave* b = WaveOfLength(20);
  Play(0, a, mixWait);
  EXPECT_EQ(s_->channels[0], nullptr);
  EXPECT_NE(s_->pendingTail, nullptr);
  Play(1, b);
  EXPECT_EQ(s_->pendingTail, nullptr);
  EXPECT_EQ(Queue(0), (Pos{{0, 9}}));
  EXPECT_EQ(Queue(1), (Pos{{0, 19}}));
  // Held requests are placed in request order, so two on one channel queue up.
  Play(2, a, mixWait);
  Play(2, b, mixWait);
  Play(3, a);
  EXPECT_EQ(QueueWaves(2), (std::vector<MixWave*>{a, b}));
  // A held request whose channel closed meanwhile is dropped without sound.
  Play(4, a, mixWait);
  WaveMixCloseChannel(s_, 4, 0);
  const int freeBefore = FreePlayNodeCount();
  Play(5, a);
  EXPECT_EQ(FreePlayNodeCount(), freeBefore);  // one taken, the held one returned
}

TEST_F(Channels, ThePoolHoldsAHundredNodes) {
  Ready();
  MixWave* w = WaveOfLength(10);
  for (int i = 0; i < kPlayNodeCount; ++i) Play(i % kChannelCount, w);
  EXPECT_EQ(FreePlayNodeCount(), 0);
  const std::int32_t counter = s_->playCounter;
  EXPECT_EQ(ErrorText([&] { Play(0, w); }), "Not enough memory");
  EXPECT_EQ(s_->playCounter, counter + 1);
  // Freeing one channel's nodes makes room again.
  WaveMixFlushChannel(s_, 3, mixNoRemix);  // held 13 of them
  EXPECT_EQ(FreePlayNodeCount(), 13);
  Play(3, w);
  EXPECT_EQ(FreePlayNodeCount(), 12);
}

TEST_F(Channels, FreeingAWaveUnlinksOnlyItsNodes) {
  Ready();
  MixWave* a = WaveOfLength(10);
  MixWave* b = WaveOfLength(20);
  Play(0, a);
  Play(0, b);
  Play(0, a);
  Play(0, b);
  Play(1, a);
  Play(2, b, mixWait);  // held, not yet placed
  Play(2, a, mixWait);
  Free(a);
  EXPECT_EQ(QueueWaves(0), (std::vector<MixWave*>{b, b}));
  EXPECT_EQ(s_->channels[1], nullptr);
  EXPECT_FALSE(IsLiveWave(a));
  // The held request of the freed wave is gone; b's is placed by the next request.
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount - 3);
  Play(3, b);
  EXPECT_EQ(QueueWaves(2), std::vector<MixWave*>{b});
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount - 4);
}

TEST_F(Channels, RefusesWavesThatAreNotLive) {
  Ready();
  MixWave* w = WaveOfLength(10);
  Free(w);
  EXPECT_EQ(ErrorText([&] { WaveMixFreeWave(s_, w); }), "The given pointer was not valid");
  EXPECT_EQ(ErrorText([&] { WaveMixFreeWave(s_, nullptr); }), "The given pointer was not valid");
  MixWave lookalike;
  EXPECT_EQ(ErrorText([&] { WaveMixFreeWave(s_, &lookalike); }), "The given pointer was not valid");
  EXPECT_EQ(ErrorText([&] { Play(0, w); }), "The given pointer was not valid");
  EXPECT_EQ(ErrorText([&] { Play(0, &lookalike); }), "The given pointer was not valid");
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount);
}

TEST_F(Channels, WavesOutliveTheirSession) {
  Ready();
  MixWave* w = WaveOfLength(10);
  Play(0, w);
  WaveMixCloseSession(s_);
  s_ = Init();
  session_ = s_;
  Ready();
  Play(0, w);
  EXPECT_EQ(QueueWaves(0), std::vector<MixWave*>{w});
}

TEST_F(Channels, ReleasingFinishedNodesNotifiesOnlyForThem) {
  Ready();
  std::vector<std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>> seen;
  ASSERT_TRUE(platform::RegisterWindowClass("Listener", [&](platform::WindowHandle, std::uint32_t m, std::uintptr_t wp,
                                                            std::intptr_t lp) -> std::intptr_t {
    seen.emplace_back(m, wp, lp);
    return 0;
  }));
  platform::WindowHandle listener = platform::CreateHiddenWindow("Listener");
  MixWave* a = WaveOfLength(100);
  MixWave* b = WaveOfLength(50);
  Play(7, a, 0, kLoopForever);
  const std::int32_t m = s_->mixPosition;  // where the blocks written for channel 7 end
  MixPlayParams p = Params(2, a);
  p.notifyWindow = listener;
  WaveMixPlay(&p);  // [m, m + 99)
  p.wave = b;
  WaveMixPlay(&p);  // [m + 99, m + 148)
  p = Params(3, b);
  WaveMixPlay(&p);  // [m, m + 49), no window
  ReleaseNodesEndedBy(*s_, m + 98);
  EXPECT_EQ(Queue(2).size(), 2u);
  ReleaseNodesEndedBy(*s_, m + 99);
  EXPECT_EQ(Queue(2), (Pos{{m + 99, m + 148}}));
  EXPECT_EQ(s_->channels[3], nullptr);
  EXPECT_EQ(Queue(7).size(), 1u);  // an endless wave is never released
  ReleaseNodesEndedBy(*s_, m + 1000);
  EXPECT_EQ(s_->channels[2], nullptr);
  DispatchPostedMessages();
  using Msg = std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>;
  EXPECT_EQ(seen, (std::vector<Msg>{{platform::kMsgWaveOutDone, 2, reinterpret_cast<std::intptr_t>(a)},
                                    {platform::kMsgWaveOutDone, 2, reinterpret_cast<std::intptr_t>(b)}}));
  // Nodes discarded by a flush are not notified.
  p = Params(2, a);
  p.notifyWindow = listener;
  WaveMixPlay(&p);
  WaveMixFlushChannel(s_, 2, 0);
  DispatchPostedMessages();
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace wavemix::test
