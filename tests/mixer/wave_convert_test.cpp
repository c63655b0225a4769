// The conversion to 8-bit mono at the session's rate, bit for bit, through the
// loader (RIFF parsing included) from WAVE bytes built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "mixer/wave_convert.h"
#include "mixer/wave_loader.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

// The text raised in two distinct cases below: when a conversion would leave no bytes, and when
// the converted wave would exceed kMaxWaveBytes.
const char* const kOutOfMemory =
    "Unable to allocate memory for waveform data.  Try making more memory available by closing other applications.";

// One row of the table: the format and data written into a WAVE file, the session rate it is
// loaded at, and either the exact bytes the loader must produce or the exact error text it must
// raise.
struct ConversionCase {
  const char* name;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  Bytes data;
  std::uint32_t sessionRate;
  std::variant<Bytes, std::string> expected;  // the samples, or the error text
};

// Loads `file` as if for a session at `sessionRate`; only the rate fields of the target are set.
// The converted samples are copied out as plain bytes.
Bytes LoadAt(const Bytes& file, std::uint32_t sessionRate) {
  platform::PcmFormat target;
  target.samplesPerSec = target.avgBytesPerSec = sessionRate;
  WaveBytes bytes{file.data(), file.size()};
  OwnedWave wave = LoadWave(target, "case.wav", &bytes);
  return Bytes(wave->header.data, wave->header.data + wave->header.length);
}

TEST(WaveConversion, ProducesTheExactBytes) {
  // Worked rows: 16-bit 0x1000 keeps 0x10 and flips its top bit to 144; stereo {0,255} averages
  // down to 127 and the odd byte 7 is dropped; upsampling {100,108} by 4 steps (108-100)/4 = 2 and
  // then holds 108; {108,101} steps -7/4, truncated to -1. Rate ratios round: 32000/11025 ≈ 2.9
  // gives 3, 16538/11025 just over 1.5 gives 2, and 12000/11025 gives 1.
  const ConversionCase cases[] = {
      {"8-bit mono at the session rate is used as read", 1, 11025, 8, {0, 1, 255, 128, 7}, 11025, Bytes{0, 1, 255, 128, 7}},
      {"16 to 8 bits keeps the high byte with its top bit flipped", 1, 11025, 16,
       Samples16({-32768, -1, 0, 32767, 256, -256, 255}), 11025, Bytes{0, 127, 128, 255, 129, 127, 128}},
      {"16 to 8 bits drops an odd last byte", 1, 11025, 16, {0x00, 0x80, 0x12}, 11025, Bytes{0}},
      {"stereo averages rounding down", 2, 11025, 8, {0, 255, 255, 255, 1, 2, 7}, 11025, Bytes{127, 255, 1}},
      {"more than two channels average them all", 3, 11025, 8, {10, 20, 30, 255, 255, 254}, 11025, Bytes{20, 254}},
      {"16-bit stereo 22050 to 11025 runs all three steps", 2, 22050, 16,
       Samples16({0x1000, 0x1000, 0x2000, 0x0000, -0x1000, -0x1000, 0x5000, 0x5000}), 11025, Bytes{144, 112}},
      {"upsampling by 4 steps evenly and holds the last sample", 1, 11025, 8, {100, 108}, 44100,
       Bytes{100, 102, 104, 106, 108, 108, 108, 108}},
      {"upsampling steps truncate toward zero", 1, 11025, 8, {108, 101}, 44100, Bytes{108, 107, 106, 105, 101, 101, 101, 101}},
      {"upsampling by 2 across the full range", 1, 11025, 8, {0, 255}, 22050, Bytes{0, 127, 255, 255}},
      {"8000 to 11025 has factor 1 and copies", 1, 8000, 8, {1, 2, 3}, 11025, Bytes{1, 2, 3}},
      {"downsampling averages truncate toward the centre", 1, 22050, 8, {127, 128, 0, 0}, 11025, Bytes{128, 0}},
      {"downsampling by 4 below the centre, extra samples dropped", 1, 44100, 8, {0, 0, 0, 1, 200, 9, 9, 9, 77, 66, 55},
       11025, Bytes{1, 200}},
      {"32000 to 11025 rounds the ratio to 3", 1, 32000, 8, {130, 131, 133, 50, 60, 70, 9}, 11025, Bytes{131, 50}},
      {"a ratio that rounds to 1 copies", 1, 12000, 8, {5, 6, 7}, 11025, Bytes{5, 6, 7}},
      {"a ratio just over one and a half rounds to 2", 1, 16538, 8, {130, 140, 10, 20}, 11025, Bytes{135, 10}},
      {"44100 to 22050 in a 22050 session", 1, 44100, 8, {200, 100, 60, 61}, 22050, Bytes{150, 60}},
      {"a 16-bit file with one data byte converts to nothing", 1, 11025, 16, {0x42}, 11025, std::string(kOutOfMemory)},
      {"fewer samples than the ratio downsample to nothing", 1, 44100, 8, {1, 2, 3}, 11025, std::string(kOutOfMemory)},
      {"24-bit samples are not supported", 1, 11025, 24, {1, 2, 3}, 11025, std::string("File format not supported")},
      {"a depth of 0 bits is not supported", 1, 11025, 0, {1, 2}, 11025, std::string("File format not supported")},
      {"zero channels are not supported", 0, 11025, 8, {1, 2}, 11025, std::string("File format not supported")},
      {"a zero rate is not supported", 1, 0, 8, {1, 2}, 11025, std::string("File format not supported")},
  };
  // Every case is checked twice: once against the loaded bytes, and once against the size
  // predicted from the format alone.
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Wav(c.channels, c.rate, c.bits, c.data);
    if (const Bytes* want = std::get_if<Bytes>(&c.expected)) {
      EXPECT_EQ(LoadAt(file, c.sessionRate), *want);
      // The size the loader checks against the cap beforehand is the size it makes.
      platform::PcmFormat format, target;
      format.channels = c.channels, format.samplesPerSec = c.rate, format.bitsPerSample = c.bits;
      target.samplesPerSec = c.sessionRate;
      // ConvertedSize must agree with the loader byte for byte, since the loader checks this
      // prediction against the cap before converting.
      EXPECT_EQ(ConvertedSize(c.data.size(), format, target), want->size());
    } else {
      // Only EWaveMixError is caught here, so any other exception propagates and fails the test.
      try {
        LoadAt(file, c.sessionRate);
        ADD_FAILURE() << "no error";
      } catch (const EWaveMixError& e) {
        EXPECT_STREQ(e.what(), std::get<std::string>(c.expected).c_str());
      }
    }
  }
}

TEST(WaveConversion, SizesFollowEachStep) {
  // 16-bit stereo 22050 in an 11025 session: 4N bytes, then 2N, N, N/2.
  const std::size_t n = 1000;
  Bytes data(4 * n, 0x40);
  // 4000 bytes become 2000 after the bits step, 1000 after mixing the channels, and 500 after
  // halving the rate.
  EXPECT_EQ(LoadAt(Wav(2, 22050, 16, data), 11025).size(), n / 2);
  // A 1-sample-per-second file in a 44100 session: every sample becomes 44100.
  EXPECT_EQ(LoadAt(Wav(1, 1, 8, {3, 4}), 44100).size(), 2u * 44100u);
}

TEST(WaveConversion, AConvertedWaveIsAtMostTenMinutesAt44100) {
  // 10 minutes × 60 s × 44100 bytes a second of 8-bit mono is 26,460,000.
  ASSERT_EQ(kMaxWaveBytes, 26460000u);
  // Files that declare one sample a second: every sample becomes 44100 (11025).
  const struct {
    const char* name;
    std::uint16_t channels, bits;
    std::size_t dataBytes;
    std::uint32_t sessionRate;
    bool fits;
  } cases[] = {
      {"8-bit mono one sample short of the cap", 1, 8, 599, 44100, true},
      {"8-bit mono exactly at the cap", 1, 8, 600, 44100, true},
      {"8-bit mono one sample past the cap", 1, 8, 601, 44100, false},
      {"16-bit stereo exactly at the cap", 2, 16, 2400, 44100, true},
      {"16-bit stereo one frame past the cap", 2, 16, 2404, 44100, false},
      {"exactly at the cap in an 11025 session", 1, 8, 2400, 11025, true},
      {"one past the cap in an 11025 session", 1, 8, 2401, 11025, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Wav(c.channels, 1, c.bits, Bytes(c.dataBytes, 0x40));
    // The file rate is 1, so each frame becomes `sessionRate` samples. For example, 2400 bytes of
    // 16-bit stereo is 600 frames, and 600 × 44100 is exactly the cap; 2404 bytes is 601 frames,
    // one frame past it.
    const std::uint64_t samples = c.dataBytes / (c.channels * c.bits / 8) * c.sessionRate;
    // A load that succeeds must be a row marked as fitting, and a refusal must be a row marked as
    // not fitting, raising the out-of-memory text.
    try {
      EXPECT_EQ(LoadAt(file, c.sessionRate).size(), samples);
      EXPECT_TRUE(c.fits);
    } catch (const EWaveMixError& e) {
      EXPECT_FALSE(c.fits);
      EXPECT_STREQ(e.what(), kOutOfMemory);
    }
  }
}

TEST(WaveConversion, TheRateStepRefusesToGrowPastTheCap) {
  // Called on its own, as the benchmarks and the fuzzer do, the step checks too.
  auto samples = [](std::size_t n) {
    // The fill value only makes the contents defined; which byte it is does not change the size.
    SampleBuffer b = AllocateSamples(n);
    std::fill_n(b.data.get(), n, std::uint8_t{0x40});
    return b;
  };
  // 600 samples at a rate of 1 raised to 44100 give 600 × 44100, exactly the cap, while 601
  // samples must be refused.
  EXPECT_EQ(ChangeRate(samples(600), 1, 44100).size, kMaxWaveBytes);
  EXPECT_EQ(ErrorText([&] { ChangeRate(samples(601), 1, 44100); }), kOutOfMemory);
}

}  // namespace
}  // namespace wavemix::test
