// Mixing: the sample sum and its clipping, and each of the processor's mixing
// loops against the byte-at-a-time reference; then whole blocks of channels with
// starts, ends and loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "mixer/mix_bytes.h"
#include "tests/mixer/output_test_support.h"

namespace wavemix::test {
namespace {

Bytes MixWith(void (*mix)(std::uint8_t*, const std::uint8_t* const*, int, std::int32_t), const std::vector<Bytes>& in,
              std::size_t n) {
  std::vector<const std::uint8_t*> sources;
  for (const Bytes& b : in) sources.push_back(b.data());
  Bytes out(n + 1, 0xEE);  // one guard byte that must stay untouched
  mix(out.data(), sources.data(), static_cast<int>(sources.size()), static_cast<std::int32_t>(n));
  EXPECT_EQ(out[n], 0xEE) << "wrote past the end";
  out.pop_back();
  return out;
}

struct SumCase {
  std::vector<std::uint8_t> samples;  // one per source
  std::uint8_t mixed;
};

// Each test runs once on every tier this processor has, the tier in its name.
class MixBytesOnTier : public ::testing::TestWithParam<MixTier> {
 protected:
  void SetUp() override { ASSERT_TRUE(ForceMixTier(GetParam())); }
  void TearDown() override { ForceMixTier(std::nullopt); }
};

TEST_P(MixBytesOnTier, SumsAroundTheMidpointAndClipsOnce) {
  const SumCase cases[] = {
      {{200, 200}, 255},       // 128 + 72 + 72 above the top
      {{50, 50}, 0},           // 128 - 78 - 78 below the bottom
      {{128, 0}, 0},           // silence adds nothing
      {{128, 77}, 77},
      {{128, 255}, 255},
      {{77}, 77},              // one source is a copy
      {{200, 100, 60}, 104},   // 128 + 72 - 28 - 68
      {{255, 255, 0}, 254},    // clipped only at the end: 128 + 127 + 127 - 128
      {{0, 0, 255}, 0},        // 128 - 128 - 128 + 127 is still below 0
      {{255, 255, 255, 255, 255, 255, 255, 255}, 255},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{129, 129, 129, 129, 129, 129, 129, 129}, 136},
  };
  // Lengths around the loops' steps so that each loop and the tail are used.
  for (std::size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 2048u}) {
    for (const SumCase& c : cases) {
      std::vector<Bytes> in;
      for (std::uint8_t s : c.samples) in.emplace_back(n, s);
      EXPECT_EQ(MixWith(&MixBytes, in, n), Bytes(n, c.mixed)) << "sources " << c.samples.size() << ", n " << n;
    }
  }
}

TEST_P(MixBytesOnTier, MatchesTheReferenceForEveryCountLengthAndAlignment) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int count = 0; count <= kChannelCount; ++count) {
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 2047u, 4096u}) {
      for (int misalign : {0, 1, 3}) {
        std::vector<Bytes> in;
        for (int i = 0; i < count; ++i) {
          Bytes b(n + static_cast<std::size_t>(misalign) * i);
          // Loud sources make the sum clip often; quiet ones keep it in range.
          const bool loud = (i + misalign) % 2 == 0;
          for (auto& v : b) v = static_cast<std::uint8_t>(loud ? byte(random) : 112 + byte(random) % 32);
          in.push_back(std::move(b));
        }
        std::vector<Bytes> shifted;
        for (int i = 0; i < count; ++i)
          shifted.emplace_back(in[i].begin() + misalign * i, in[i].end());
        EXPECT_EQ(MixWith(&MixBytes, shifted, n), MixWith(&MixBytesReference, shifted, n))
            << count << " sources, n " << n << ", misalign " << misalign;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, MixBytesOnTier, ::testing::ValuesIn(AvailableMixTiers()),
                         [](const auto& info) { return std::string(MixTierName(info.param)); });

TEST(MixTiers, ThePlainLoopIsAlwaysThereAndUnknownTiersAreRefused) {
  ASSERT_FALSE(AvailableMixTiers().empty());
  EXPECT_EQ(AvailableMixTiers().front(), MixTier::kPlain);
  const MixTier before = ActiveMixTier();
  EXPECT_FALSE(ForceMixTier(static_cast<MixTier>(7)));
  EXPECT_EQ(ActiveMixTier(), before);
  ASSERT_TRUE(ForceMixTier(MixTier::kPlain));
  EXPECT_EQ(ActiveMixTier(), MixTier::kPlain);
  ASSERT_TRUE(ForceMixTier(std::nullopt));
  EXPECT_EQ(ActiveMixTier(), before);
}

// ---- blocks ----

class Blocks : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    WriteSettings("[default]\nWaveBlockLen=1024\n");
    s_ = Ready();
  }

  // Puts a node on a channel's timeline by hand, as a play request would.
  void Enqueue(int channel, MixWave* wave, std::int32_t start, std::uint16_t loops = 0) {
    PlayNode* node = TakePlayNode();
    ASSERT_NE(node, nullptr);
    node->params.session = s_;
    node->params.channel = channel;
    node->params.wave = wave;
    node->params.loops = loops;
    node->wave = wave;
    node->length = static_cast<std::int32_t>(wave->header.length);
    node->data = wave->header.data;
    node->start = start;
    node->end = loops == kLoopForever ? kNoEnd : start + node->length * (loops + 1) - 1;
    PlayNode** link = &s_->channels[channel];
    while (*link) link = &(*link)->next;
    *link = node;
  }

  // Mixes one block without writing it; empty when MixBlock had nothing to mix.
  Bytes MixOne() {
    OutputBlock* b = GetFreeBlock();
    EXPECT_NE(b, nullptr);
    if (!b) return {};
    const bool mixed = MixBlock(b, false);
    Bytes out = mixed ? Bytes(b->data, b->data + s_->blockLength) : Bytes{};
    b->available = 1;
    return out;
  }

  MixSession* s_ = nullptr;
};

TEST_F(Blocks, ALoopingWaveRepeatsAtEveryLength) {
  const Bytes samples = Ramp(300);
  MixWave* w = Load(Wav(1, 11025, 8, samples));
  Enqueue(0, w, 0, kLoopForever);
  const Bytes block = MixOne();
  ASSERT_EQ(block.size(), 1024u);
  for (std::size_t at : {0u, 300u, 600u, 900u})
    EXPECT_TRUE(std::equal(block.begin() + at, block.begin() + std::min<std::size_t>(at + 300, 1024), samples.begin()))
        << "repetition at " << at;
  EXPECT_EQ(s_->mixPosition, 1024);
}

TEST_F(Blocks, BytesBeforeAStartInsideTheBlockAreSilent) {
  const Bytes samples = Ramp(500);
  MixWave* w = Load(Wav(1, 11025, 8, samples));
  s_->mixPosition = 5000;
  Enqueue(3, w, 5100);
  const Bytes block = MixOne();
  ASSERT_EQ(block.size(), 1024u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 100), Bytes(100, kSilence));
  // One byte short of the wave's length sounds, then silence again.
  EXPECT_EQ(Bytes(block.begin() + 100, block.begin() + 599), Bytes(samples.begin(), samples.begin() + 499));
  EXPECT_EQ(Bytes(block.begin() + 599, block.end()), Bytes(1024 - 599, kSilence));
}

TEST_F(Blocks, ABlockWithNothingSoundingIsNotWritten) {
  MixWave* w = Load(Wav(1, 11025, 8, Ramp(100)));
  s_->mixPosition = 2000;
  Enqueue(1, w, 1000);  // ended long before the mix position
  OutputBlock* b = GetFreeBlock();
  EXPECT_FALSE(MixBlock(b, true));
  EXPECT_EQ(b->available, 1);
  EXPECT_TRUE(DeviceQueueEmpty());
  EXPECT_EQ(s_->mixPosition, 2000);
  EXPECT_EQ(GetFreeBlock(), b);  // the same block is the first free one again
  b->available = 1;
  EXPECT_FALSE(MixBlock(nullptr, true));
}

// What should sound at each position: every node covering it, each at its own
// offset (modulo its length when it loops), summed around 128 and clipped.
Bytes WhatSounds(const std::vector<const PlayNode*>& nodes, std::int64_t from, std::size_t n) {
  Bytes out(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t p = from + static_cast<std::int64_t>(k);
    int v = 128;
    for (const PlayNode* node : nodes)
      if (node->start <= p && p < node->end) v += node->data[(p - node->start) % node->length] - 128;
    out[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
  return out;
}

TEST_F(Blocks, MixWhatSoundsAtEachPositionAcrossStartsEndsAndLoops) {
  std::vector<MixWave*> waves;
  for (std::size_t length : {1u, 2u, 37u, 300u, 700u, 1500u})
    waves.push_back(Load(Wav(1, 11025, 8, Ramp(length, static_cast<std::uint8_t>(length * 7))), std::string("r").append(std::to_string(length)).append(".wav")));
  std::mt19937 random(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int layout = 0; layout < 200; ++layout) {
    WaveMixFlushChannel(s_, 0, mixFlushAll | mixNoRemix);
    const std::int32_t base = 10000;
    s_->mixPosition = base;
    for (int c = 0; c < kChannelCount; ++c) {
      std::int64_t t = base + pick(-1500, 600);
      for (int k = pick(0, 3); k > 0; --k) {
        const std::uint16_t loops = static_cast<std::uint16_t>(std::array{0, 0, 1, 3, 0xFFFF}[pick(0, 4)]);
        const std::int32_t start = static_cast<std::int32_t>(t + pick(0, 400));
        Enqueue(c, waves[pick(0, 5)], start, loops);
        PlayNode* last = s_->channels[c];
        while (last->next) last = last->next;
        if (last->end == kNoEnd) break;
        t = last->end;
      }
    }
    std::vector<const PlayNode*> nodes;
    for (int c = 0; c < kChannelCount; ++c)
      for (const PlayNode* n = s_->channels[c]; n; n = n->next) nodes.push_back(n);

    for (int block = 0; block < 3; ++block) {
      const std::int64_t from = s_->mixPosition;
      const Bytes expected = WhatSounds(nodes, from, 1024);
      const bool anything = std::any_of(nodes.begin(), nodes.end(), [&](const PlayNode* n) { return n->end > from; });
      const Bytes mixed = MixOne();
      if (!anything) {
        EXPECT_TRUE(mixed.empty()) << "layout " << layout << ", block " << block;
        break;
      }
      ASSERT_EQ(mixed, expected) << "layout " << layout << ", block " << block;
    }
  }
}

}  // namespace
}  // namespace wavemix::test
