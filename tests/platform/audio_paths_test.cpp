// The pieces between the mixer, the music and the output: the rate converter
// that the wave device plays its blocks through, and the ring that carries the
// music from its thread to the audio thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/pcm_rate_converter.h"
#include "platform/stereo_ring.h"

using namespace platform;

namespace {

// Converts `source` (then silence) into `frames` output frames; returns the left
// channel and how many bytes were pulled.
struct Converted {
  std::vector<float> left;
  std::size_t pulled = 0;
};
Converted Convert(const std::vector<std::uint8_t>& source, std::uint32_t from, std::uint32_t to, int frames) {
  PcmRateConverter converter(from, to);
  std::vector<float> stereo(2 * static_cast<std::size_t>(frames), 0.0f);
  Converted out;
  // In uneven pieces, as an audio thread asks.
  for (int at = 0, piece = 1; at < frames; at += piece, piece = piece * 3 % 509 + 1)
    converter.AddTo(stereo.data() + 2 * at, std::min(piece, frames - at), [&] {
      const std::size_t i = out.pulled++;
      return i < source.size() ? PcmRateConverter::Level(source[i]) : 0.0f;
    });
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(stereo[2 * static_cast<std::size_t>(i)], stereo[2 * static_cast<std::size_t>(i) + 1]);
    out.left.push_back(stereo[2 * static_cast<std::size_t>(i)]);
  }
  return out;
}

TEST(PcmRateConverter, EqualRatesPassSamplesThroughThreeFramesLate) {
  std::vector<std::uint8_t> source;
  for (int i = 0; i < 1000; ++i) source.push_back(static_cast<std::uint8_t>(i * 37 % 256));
  const Converted c = Convert(source, 22050, 22050, 1003);
  EXPECT_EQ(c.left[0] + c.left[1] + c.left[2], 0.0f);
  for (std::size_t i = 0; i < source.size(); ++i) ASSERT_EQ(c.left[i + 3], PcmRateConverter::Level(source[i])) << i;
}

TEST(PcmRateConverter, WholeRatiosKeepEverySampleAndJoinThemSmoothly) {
  // A straight ramp: the interpolation between its samples lies on it exactly.
  std::vector<std::uint8_t> ramp;
  for (int i = 0; i < 200; ++i) ramp.push_back(static_cast<std::uint8_t>(20 + i));
  for (std::uint32_t from : {11025u, 22050u}) {
    SCOPED_TRACE(from);
    const int ratio = static_cast<int>(44100 / from);
    const Converted c = Convert(ramp, from, 44100, 150 * ratio);
    for (int i = 5 * ratio; i < 150 * ratio; ++i) {
      const float expected = PcmRateConverter::Level(20) + static_cast<float>(i - 3 * ratio) / ratio / 128.0f;
      ASSERT_NEAR(c.left[static_cast<std::size_t>(i)], expected, 1e-5f) << "frame " << i;
    }
  }
}

TEST(PcmRateConverter, PullsTheSourcesRateInASecondOfOutput) {
  // The device's position counts pulled bytes, so it must keep the source's time.
  struct Case {
    std::uint32_t from, to;
  };
  for (const Case& c : {Case{11025, 44100}, Case{11025, 48000}, Case{22050, 48000}, Case{44100, 48000},
                        Case{44100, 96000}, Case{44100, 44100}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    const Converted out = Convert({}, c.from, c.to, static_cast<int>(c.to));
    EXPECT_NEAR(static_cast<double>(out.pulled), c.from, 1.0);
  }
}

TEST(PcmRateConverter, ASineStaysASine) {
  // 1 kHz at 11025 samples a second, heard at 48000: close to the sine itself.
  constexpr double kPi = 3.14159265358979;
  std::vector<std::uint8_t> sine;
  for (int i = 0; i < 11025; ++i) sine.push_back(static_cast<std::uint8_t>(std::lround(128 + 100 * std::sin(2 * kPi * 1000 * i / 11025.0))));
  const Converted c = Convert(sine, 11025, 48000, 40000);
  double worst = 0;
  for (int i = 1000; i < 40000; ++i) {
    const double t = i / 48000.0 - 3 / 11025.0;  // three source samples late
    worst = std::max(worst, std::fabs(c.left[static_cast<std::size_t>(i)] - 100 * std::sin(2 * kPi * 1000 * t) / 128));
  }
  EXPECT_LT(worst, 0.03);  // the 8-bit rounding alone is 0.004
}

std::vector<float> Frames(std::initializer_list<float> lefts) {
  std::vector<float> v;
  for (float l : lefts) v.insert(v.end(), {l, -l});
  return v;
}

TEST(StereoRing, FramesComeOutInOrderAddedToWhatIsThere) {
  StereoRing ring(4);
  ASSERT_EQ(ring.Capacity(), 4u);
  std::vector<float> out(2 * 3, 0.5f);
  for (int round = 0; round < 5; ++round) {  // across the wrap, more than once
    ASSERT_EQ(ring.Space(), 4u);
    const float base = static_cast<float>(10 * round);
    ring.Write(Frames({base + 1, base + 2, base + 3}).data(), 3);
    EXPECT_EQ(ring.Space(), 1u);
    std::fill(out.begin(), out.end(), 0.5f);
    EXPECT_EQ(ring.AddTo(out.data(), 2), 2u);
    EXPECT_EQ(out, (std::vector<float>{base + 1.5f, -base - 0.5f, base + 2.5f, -base - 1.5f, 0.5f, 0.5f}));
    EXPECT_EQ(ring.AddTo(out.data() + 4, 5), 1u);  // only what there is
    EXPECT_EQ(out[4], base + 3.5f);
  }
  EXPECT_EQ(ring.AddTo(out.data(), 1), 0u);
}

TEST(StereoRing, DroppedFramesAreNeverHeard) {
  StereoRing ring(8);
  ring.Write(Frames({1, 2, 3}).data(), 3);
  ring.DropAll();
  EXPECT_EQ(ring.Space(), 5u);  // the consumer may be reading them still
  ring.Write(Frames({7}).data(), 1);
  std::vector<float> out(2 * 4, 0.0f);
  EXPECT_EQ(ring.AddTo(out.data(), 4), 1u);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(ring.Space(), 8u);
}

TEST(StereoRing, AProducerAndAConsumerThreadAgree) {
  // The producer writes a count (with drops now and then); the consumer must see
  // it rise, each frame whole, and the last frame written.
  StereoRing ring(256);
  constexpr int kFrames = 200000;
  std::thread producer([&] {
    float frame[2];
    for (int n = 1; n <= kFrames;) {
      if (ring.Space() == 0) {
        std::this_thread::yield();
        continue;
      }
      frame[0] = static_cast<float>(n);
      frame[1] = -static_cast<float>(n);
      ring.Write(frame, 1);
      if (n % 9973 == 0) ring.DropAll();
      ++n;
    }
  });
  float last = 0;
  std::vector<float> out(2 * 64);
  while (last < kFrames) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t n = ring.AddTo(out.data(), 64);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_GT(out[2 * i], last);
      ASSERT_EQ(out[2 * i + 1], -out[2 * i]);
      last = out[2 * i];
    }
  }
  producer.join();
  EXPECT_EQ(last, static_cast<float>(kFrames));
}

}  // namespace
