// The desktop test's audio judge on made-up runs: a short story, a file clock that
// runs slow as the disk driver's may, and recordings that are right or wrong in
// one way each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "tests/desktop/story_audio.h"

using namespace story_audio;

namespace {

// The story: a silent title, a click that starts the first piece, a burst of
// twenty cues with no music (they queue on their channel and sound one after
// another for two seconds), a second piece, and the window closed.
std::string Trace() {
  std::string trace = R"({"t":0,"ev":"paint","window":"Form1"}
{"t":500,"ev":"button","control":"start_b"}
{"t":500,"ev":"click"}
{"t":500,"ev":"music","op":"open","file":"dat/a.mid","device":1,"ms":60000}
{"t":500,"ev":"music","op":"play","device":1}
{"t":4000,"ev":"music","op":"stop","device":1}
)";
  for (int i = 0; i < 20; ++i) trace += R"({"t":)" + std::to_string(5000 + 10 * i) + R"(,"ev":"cue","file":"x.wav"})" "\n";
  trace += R"({"t":7500,"ev":"music","op":"close","device":1}
{"t":7500,"ev":"music","op":"open","file":"dat/b.mid","device":2,"ms":60000}
{"t":7500,"ev":"music","op":"play","device":2}
{"t":10500,"ev":"music","op":"close","device":2}
{"t":11000,"ev":"exit"}
)";
  return trace;
}

// The device plays 0.8 ms of sound per ms from its start (in trace ms), which is
// normally a little before the trace's.
double g_deviceStart = -100;
double FileMsAt(double t) { return std::max(0.0, t - g_deviceStart) * 0.8; }
constexpr double kTraceToWall = 5000;
constexpr int kRate = 8000;

std::string WatchLog(const RawFormat& format) {
  std::ostringstream log;
  // Trace lines are seen a little after they are written.
  for (double t : {0.0, 500.0, 4000.0, 5000.0, 7500.0, 10500.0, 11000.0}) log << "line " << t + kTraceToWall + 3 << ' ' << t << '\n';
  log << "size " << g_deviceStart + kTraceToWall - 200 << " 0\n";
  // A block of 23 ms of file time at a time.
  for (double fileMs = 0; fileMs < FileMsAt(11200); fileMs += 23)
    log << "size " << fileMs / 0.8 + g_deviceStart + kTraceToWall << ' ' << std::llround(fileMs * format.BytesPerMs()) << '\n';
  return log.str();
}

enum class Fault { kNone, kNoMusic, kTitleHum, kCuesLost, kSoundLate, kDeviceOpensAtFirstPress };

// What the run sounded like, in file milliseconds, as samples from -1 to 1.
std::vector<float> Recording(Fault fault) {
  const int frames = static_cast<int>(FileMsAt(11050) * kRate / 1000);
  std::vector<float> mono(static_cast<std::size_t>(frames), 0.0f);
  const double shift = fault == Fault::kSoundLate ? 1500 : 0;
  auto tone = [&](double fromMs, double toMs, double amplitude, double hz) {
    for (int i = static_cast<int>((fromMs + shift) * kRate / 1000); i < frames && i < (toMs + shift) * kRate / 1000; ++i)
      mono[static_cast<std::size_t>(i)] += static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / kRate));
  };
  if (fault != Fault::kNoMusic) {
    tone(FileMsAt(500) + 10, FileMsAt(4000), 0.05, 220);
    tone(FileMsAt(7500) + 10, FileMsAt(10500), 0.05, 330);
  }
  tone(FileMsAt(500) + 20, FileMsAt(500) + 50, 0.3, 1000);  // the click
  // The cues, one after another.
  if (fault != Fault::kCuesLost) tone(FileMsAt(5000) + 40, FileMsAt(7000) + 40, 0.3, 700);
  if (fault == Fault::kTitleHum) tone(0, FileMsAt(500), 0.01, 50);
  return mono;
}

std::string Raw(const std::vector<float>& mono, const RawFormat& format) {
  std::string raw;
  for (float v : mono) {
    for (int c = 0; c < format.channels; ++c) {
      if (format.type == SampleType::kF32) {
        raw.append(reinterpret_cast<const char*>(&v), 4);
      } else if (format.type == SampleType::kS16) {
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
        raw.append(reinterpret_cast<const char*>(&s), 2);
      } else {
        raw.push_back(static_cast<char>(static_cast<unsigned char>(std::lround(128 + v * 127))));
      }
    }
  }
  return raw;
}

struct Case {
  const char* name;
  Fault fault;
  RawFormat format;
  // title, cues, music
  bool expected[3];
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class StoryAudioJudge : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(StoryAudioJudge, PassesExactlyTheChecksThatTheRecordingMeets) {
  const Case& c = GetParam();
  g_deviceStart = c.fault == Fault::kDeviceOpensAtFirstPress ? 490 : -100;
  std::istringstream trace(Trace());
  const StoryTrace story = ReadTrace(trace, "1.wav");
  ASSERT_EQ(story.sounds.size(), 21u);
  ASSERT_EQ(story.pieces.size(), 2u);

  FileClock clock;
  std::istringstream log(WatchLog(c.format));
  std::string why;
  ASSERT_TRUE(clock.Read(log, c.format.BytesPerMs(), why)) << why;
  EXPECT_NEAR(clock.FileMs(5000), FileMsAt(5000), 25);

  const auto levels = SliceLevels(Raw(Recording(c.fault), c.format), c.format);
  const auto verdicts = Judge(story, levels, clock, {{"1.wav", 30}, {"x.wav", 100}});
  ASSERT_EQ(verdicts.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(verdicts[static_cast<std::size_t>(i)].passed, c.expected[i])
        << verdicts[static_cast<std::size_t>(i)].check << ": " << verdicts[static_cast<std::size_t>(i)].detail;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, StoryAudioJudge,
    ::testing::Values(
        Case{"faithful_f32_stereo", Fault::kNone, {SampleType::kF32, 2, kRate}, {true, true, true}},
        // Silence is 128 in unsigned bytes and 0 in signed ones: either read wrongly hums.
        Case{"faithful_u8_mono", Fault::kNone, {SampleType::kU8, 1, kRate}, {true, true, true}},
        Case{"faithful_s16_stereo", Fault::kNone, {SampleType::kS16, 2, kRate}, {true, true, true}},
        Case{"music_never_sounds", Fault::kNoMusic, {SampleType::kF32, 2, kRate}, {true, true, false}},
        Case{"the_title_hums", Fault::kTitleHum, {SampleType::kF32, 2, kRate}, {false, true, true}},
        // Heard only through the effects: nothing else sounds then.
        Case{"cues_without_music_are_lost", Fault::kCuesLost, {SampleType::kF32, 2, kRate}, {true, false, true}},
        // Nothing was recorded of the title, so its silence cannot be vouched for.
        Case{"the_device_opens_at_the_first_press", Fault::kDeviceOpensAtFirstPress, {SampleType::kF32, 2, kRate},
             {false, true, true}},
        // Everything 1.5 s late: the click and the cues fall outside their windows,
        // and the second piece runs past the end of the file.
        Case{"sound_comes_late", Fault::kSoundLate, {SampleType::kF32, 2, kRate}, {true, false, false}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(StoryAudioTrace, PiecesEndAtTheirStopCloseOrTheLastEvent) {
  std::istringstream trace(
      R"({"t":10,"ev":"music","op":"open","file":"dat/a.mid","device":1}
{"t":20,"ev":"music","op":"play","device":1}
{"t":30,"ev":"music","op":"stop","device":1}
{"t":40,"ev":"music","op":"play","device":1}
{"t":50,"ev":"music","op":"ended","device":1}
{"t":60,"ev":"music","op":"open","file":"dat/b.mid","device":2}
{"t":70,"ev":"music","op":"play","device":2}
{"t":90,"ev":"exit"}
)");
  const StoryTrace story = ReadTrace(trace, "1.wav");
  ASSERT_EQ(story.pieces.size(), 3u);
  EXPECT_EQ(story.pieces[0].from, 20);
  EXPECT_EQ(story.pieces[0].to, 30);
  EXPECT_EQ(story.pieces[1].from, 40);
  EXPECT_EQ(story.pieces[1].to, 50);
  EXPECT_EQ(story.pieces[2].file, "dat/b.mid");
  EXPECT_EQ(story.pieces[2].to, 90);
}
