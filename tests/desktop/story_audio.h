// Judging what a real run of the game sounded like: SDL's disk audio driver writes
// every sample the device played into a raw file, the trace says when the game
// played what, and a watch log taken during the run ties the two clocks together.
#pragma once
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace story_audio {

// The raw file holds frames of `channels` interleaved samples in the device's format.
enum class SampleType { kU8, kS16, kF32 };
struct RawFormat {
  SampleType type = SampleType::kF32;
  int channels = 2;
  int rate = 44100;
  int BytesPerFrame() const;
  double BytesPerMs() const { return BytesPerFrame() * rate / 1000.0; }
};
// "u8", "s16" or "f32" (little-endian, as SDL writes on this machine).
std::optional<SampleType> ParseSampleType(std::string_view name);

// Loudness of each 10 ms slice: RMS over the slice and its channels, in dB below
// full scale; digital silence gives kSilentDb.
constexpr int kSliceMs = 10;
constexpr double kSilentDb = -200;
std::vector<double> SliceLevels(const std::string& raw, const RawFormat& format);

// What the trace says was played, in trace milliseconds. The game plays its click
// on channel 0 and its cues on channel 2, each wave queued behind what its channel
// still has to play: in the fights, where presses come faster than the cues
// last, a channel's queue runs tens of seconds behind the presses.
struct Sound {
  double t = 0;
  std::string wave;  // the cue's file; the click's wave for a click
  int channel = 0;
};
struct Piece {
  double from = 0, to = 0;  // play, and the stop, close or end that followed
  std::string file;
};
struct StoryTrace {
  std::vector<Sound> sounds;
  std::vector<Piece> pieces;
  double last = 0;  // the last event's time
};
// `clickWave` is the wave a "click" event plays.
StoryTrace ReadTrace(std::istream& trace, const std::string& clickWave);

// The watch log, one sample a line:
//   size WALL BYTES   the audio file had BYTES at wall-clock ms WALL
//   line WALL T       a trace line stamped T ms was first seen at WALL
// Trace lines are flushed as they happen, so the smallest WALL - T is the offset
// between the two clocks; the sizes then say how far the device had played.
class FileClock {
 public:
  // False (with `why`) when the log is unusable.
  bool Read(std::istream& log, double bytesPerMs, std::string& why);
  // Where in the file (ms from its start) the device was at trace time `t`.
  double FileMs(double t) const;
  double TraceToWall() const { return traceToWall_; }

 private:
  std::vector<std::pair<double, double>> sizes_;  // (wall ms, bytes), wall ascending
  double traceToWall_ = 0;
  double bytesPerMs_ = 1;
};

struct Limits {
  double soundDb = -50;       // a slice this loud has sound in it
  double silenceDb = -60;     // a slice below this is near-silent
  double effectEarlyMs = 30;  // a sound may start this much before its mapped moment (file buffering)...
  double effectLateMs = 300;  // ...and this much after (the mixer's blocks ahead, the device's period)
  double musicSettleMs = 300;
  double musicShare = 0.8;       // of a piece's slices that must have sound
  double maxEffectShare = 0.4;   // a piece the effects fill more of is not judged...
  double minMusicMs = 1000;      // ...nor a shorter one
  int minPiecesJudged = 2;
  double minTitleMs = 100;
  double titleShare = 0.5;  // of the title's trace time that the file must cover
};

struct Verdict {
  std::string check;
  bool passed = false;
  std::string detail;
};

// `waveMs`: each wave's length; a wave missing from it counts as long.
std::vector<Verdict> Judge(const StoryTrace& story, const std::vector<double>& levels, const FileClock& clock,
                           const std::map<std::string, double>& waveMs, const Limits& limits = {});

}  // namespace story_audio
