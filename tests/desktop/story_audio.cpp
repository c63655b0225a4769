/*
 * Turns a run's raw audio recording, its trace and a watch log into pass/fail verdicts.
 * SliceLevels reduces the recording to one loudness per 10 ms slice, ReadTrace collects the sounds
 * and music pieces the game started, and FileClock maps trace time onto file time. Judge combines
 * the three into checks that the title is silent, that cues and clicks are heard and that music is
 * heard. FileClock::Read must have returned true before FileMs or Judge uses the clock, since
 * FileMs reads the last size sample unguarded.
 */
#include "tests/desktop/story_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace story_audio {
namespace {

// Our trace lines are flat JSON objects with unique keys: a field is found by its key.
std::optional<std::string> StringField(const std::string& line, std::string_view key) {
  // Copies characters up to the next unescaped quote, or to the line's end if the value is
  // unterminated. A backslash just keeps the following character as it is, so "a\"b" gives a"b and
  // \n gives n.
  const std::string pattern = std::string("\"").append(key).append("\":\"");
  std::size_t p = line.find(pattern);
  if (p == std::string::npos) return std::nullopt;
  p += pattern.size();
  std::string value;
  while (p < line.size() && line[p] != '"') {
    if (line[p] == '\\' && p + 1 < line.size()) ++p;
    value += line[p++];
  }
  return value;
}

std::optional<double> NumberField(const std::string& line, std::string_view key) {
  const std::string pattern = std::string("\"").append(key).append("\":");
  const std::size_t p = line.find(pattern);
  if (p == std::string::npos) return std::nullopt;
  const char* start = line.c_str() + p + pattern.size();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // A quoted or missing value leaves strtod with nothing to parse, so the field counts as absent.
  if (end == start) return std::nullopt;
  return value;
}

// Intervals of file time, merged, for asking whether a slice lies in one.
class Cover {
 public:
  // Spans are kept unsorted until Finish; Contains is only meaningful after it.
  void Add(double from, double to) { spans_.emplace_back(from, to); }
  void Finish() {
    std::sort(spans_.begin(), spans_.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& s : spans_) {
      // Spans that overlap or merely touch are joined: [0,10) and [10,20) become [0,20).
      if (!merged.empty() && s.first <= merged.back().second) merged.back().second = std::max(merged.back().second, s.second);
      else merged.push_back(s);
    }
    spans_ = std::move(merged);
  }
  bool Contains(double from, double to) const {  // overlaps [from, to)
    // Spans are sorted and disjoint after Finish, so the one before `it` is the only span that
    // starts no later than `to` and may still reach past `from`.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), std::make_pair(to, 0.0));
    return it != spans_.begin() && std::prev(it)->second > from;
  }

 private:
  std::vector<std::pair<double, double>> spans_;
};

std::string Ms(double ms) {
  std::ostringstream out;
  // Zero decimals, rounded: 12.6 prints as "13 ms".
  out.precision(0);
  out << std::fixed << ms << " ms";
  return out.str();
}

// 0.806 rounds to "81%".
std::string Percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

std::string Db(double db) {
  std::ostringstream out;
  out.precision(1);
  out << std::fixed << db << " dB";
  return out.str();
}

}  // namespace

int RawFormat::BytesPerFrame() const {
  const int bytes = type == SampleType::kU8 ? 1 : type == SampleType::kS16 ? 2 : 4;
  return bytes * channels;
}

std::optional<SampleType> ParseSampleType(std::string_view name) {
  if (name == "u8") return SampleType::kU8;
  if (name == "s16") return SampleType::kS16;
  if (name == "f32") return SampleType::kF32;
  return std::nullopt;
}

std::vector<double> SliceLevels(const std::string& raw, const RawFormat& format) {
  const std::size_t frameBytes = static_cast<std::size_t>(format.BytesPerFrame());
  // A trailing partial frame is ignored.
  const std::size_t frames = raw.size() / frameBytes;
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  auto sample = [&](std::size_t frame, int channel) -> double {
    const unsigned char* p = bytes + frame * frameBytes;
    switch (format.type) {
      case SampleType::kU8:
        // Unsigned 8-bit centres on 128: 0 maps to -1.0 and 255 to about 0.992.
        return (p[channel] - 128) / 128.0;
      case SampleType::kS16: {
        std::int16_t v;
        // memcpy avoids an unaligned read; the bytes are taken in the host's order.
        std::memcpy(&v, p + 2 * channel, 2);
        return v / 32768.0;
      }
      case SampleType::kF32: {
        float v;
        std::memcpy(&v, p + 4 * channel, 4);
        return v;
      }
    }
    return 0;
  };
  std::vector<double> levels;
  for (std::size_t slice = 0;; ++slice) {
    // Slice edges are computed from the rate, so at 44100 Hz slice 0 is frames 0 to 440 and slice
    // 1 is frames 441 to 881.
    const auto from = static_cast<std::size_t>(static_cast<double>(slice) * format.rate * kSliceMs / 1000);
    const auto to = static_cast<std::size_t>(static_cast<double>(slice + 1) * format.rate * kSliceMs / 1000);
    // The first slice that does not fit wholly in the file ends the list, so a partial last slice
    // is dropped; to == from stops a zero rate from looping forever.
    if (to > frames || to == from) break;
    double sum = 0;
    for (std::size_t f = from; f < to; ++f)
      for (int c = 0; c < format.channels; ++c) sum += sample(f, c) * sample(f, c);
    const double mean = sum / static_cast<double>((to - from) * static_cast<std::size_t>(format.channels));
    // Ten times log10 of the mean square equals 20 log10 of the RMS: an RMS of 0.01 gives a mean
    // of 1e-4, which is -40 dB.
    levels.push_back(mean > 0 ? std::max(kSilentDb, 10 * std::log10(mean)) : kSilentDb);
  }
  return levels;
}

StoryTrace ReadTrace(std::istream& trace, const std::string& clickWave) {
  StoryTrace story;
  std::map<int, std::string> opened;  // music device -> its file
  std::map<int, std::size_t> playing;  // music device -> its piece
  std::string line;
  while (std::getline(trace, line)) {
    const auto t = NumberField(line, "t");
    const auto ev = StringField(line, "ev");
    // Lines lacking a numeric "t" or a string "ev" are skipped, and `last` only follows lines that
    // have both.
    if (!t || !ev) continue;
    story.last = *t;
    if (*ev == "cue") {
      story.sounds.push_back({*t, StringField(line, "file").value_or(""), 2});
    } else if (*ev == "click") {
      story.sounds.push_back({*t, clickWave, 0});
    } else if (*ev == "music") {
      const auto op = StringField(line, "op");
      const auto device = NumberField(line, "device");
      if (!op || !device) continue;
      const int d = static_cast<int>(*device);
      if (*op == "open") {
        opened[d] = StringField(line, "file").value_or("");
      } else if (*op == "play") {
        // A second play on a device that is already playing keeps the first piece and its start; a
        // device never opened gives a piece with an empty file.
        if (!playing.count(d)) {
          playing[d] = story.pieces.size();
          story.pieces.push_back({*t, *t, opened[d]});
        }
      } else if (*op == "stop" || *op == "close" || *op == "ended") {
        if (auto it = playing.find(d); it != playing.end()) {
          story.pieces[it->second].to = *t;
          playing.erase(it);
        }
      }
    }
  }
  // Pieces never stopped run to the last traced event.
  for (const auto& [device, index] : playing) story.pieces[index].to = story.last;
  return story;
}

bool FileClock::Read(std::istream& log, double bytesPerMs, std::string& why) {
  bytesPerMs_ = bytesPerMs;
  sizes_.clear();
  traceToWall_ = std::numeric_limits<double>::infinity();
  std::string kind;
  double wall = 0, value = 0;
  // Reads whitespace-separated triples until one fails to parse; kinds other than "size" and
  // "line" are skipped.
  while (log >> kind >> wall >> value) {
    if (kind == "size") sizes_.emplace_back(wall, value);
    else if (kind == "line") traceToWall_ = std::min(traceToWall_, wall - value);
  }
  if (std::isinf(traceToWall_)) {
    why = "the watch log saw no trace line";
    return false;
  }
  if (sizes_.empty()) {
    why = "the watch log saw no audio written";
    return false;
  }
  // The stable sort keeps log order among samples with equal wall times.
  std::stable_sort(sizes_.begin(), sizes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

double FileClock::FileMs(double t) const {
  const double wall = t + traceToWall_;
  // Bytes are never negative, so the -1 puts `after` at the first sample taken at or after `wall`.
  auto after = std::lower_bound(sizes_.begin(), sizes_.end(), std::make_pair(wall, -1.0));
  double bytes = 0;
  if (after == sizes_.end()) {
    bytes = sizes_.back().second;
  } else if (after == sizes_.begin()) {
    bytes = 0;  // the device had not written anything yet
  } else {
    const auto before = std::prev(after);
    const double span = after->first - before->first;
    const double k = span > 0 ? (wall - before->first) / span : 1;
    // Linear interpolation between neighbours: samples (1000, 0) and (2000, 352800) at wall 1500
    // give 176400 bytes, which is 500 ms at 352.8 bytes per ms.
    bytes = before->second + k * (after->second - before->second);
  }
  return bytes / bytesPerMs_;
}

std::vector<Verdict> Judge(const StoryTrace& story, const std::vector<double>& levels, const FileClock& clock,
                           const std::map<std::string, double>& waveMs, const Limits& limits) {
  std::vector<Verdict> verdicts;
  const double fileEnd = static_cast<double>(levels.size()) * kSliceMs;
  // Flooring: 25 ms lies in slice 2.
  auto sliceOf = [](double ms) { return static_cast<long>(std::floor(ms / kSliceMs)); };
  auto loudest = [&](double from, double to) {
    double top = kSilentDb;
    // The 1e-9 makes `to` exclusive, so [0, 30) covers slices 0 to 2; negative starts clamp to 0,
    // and an empty range gives kSilentDb.
    for (long s = std::max(0L, sliceOf(from)); s <= sliceOf(to - 1e-9) && s < static_cast<long>(levels.size()); ++s)
      top = std::max(top, levels[static_cast<std::size_t>(s)]);
    return top;
  };
  auto lengthOf = [&](const std::string& wave) {
    auto it = waveMs.find(wave);
    // An unknown wave counts as 3000 ms.
    return it == waveMs.end() ? 3000.0 : it->second;
  };

  // When each wave sounds: from its press, or from when its channel's queue
  // reaches it, for its own length. (A sleeping program holds the queue back
  // further, so in long queues this is the earliest it can end.)
  std::vector<double> starts;
  Cover effects;
  {
    std::map<int, double> channelFree;
    for (const Sound& s : story.sounds) {
      // A channel frees when its last wave ends: a 2500 ms cue pressed at 1000 holds channel 2
      // until 3500, so a cue pressed at 2000 starts at 3500.
      const double start = std::max(s.t, channelFree[s.channel]);
      channelFree[s.channel] = start + lengthOf(s.wave);
      starts.push_back(start);
      effects.Add(clock.FileMs(start), clock.FileMs(start + lengthOf(s.wave)));
    }
  }
  effects.Finish();

  // The title: nothing sounds before the first press.
  {
    double first = story.last;
    if (!story.sounds.empty()) first = std::min(first, story.sounds.front().t);
    if (!story.pieces.empty()) first = std::min(first, story.pieces.front().from);
    // The title's end is moved earlier by the early allowance, since the first sound may show up
    // that much before its mapped moment, and it never passes the recording's end.
    const double end = std::min(clock.FileMs(first) - limits.effectEarlyMs, fileEnd);
    const double recorded = end - clock.FileMs(0);
    Verdict v{"title is silent", false, ""};
    // With the defaults, a 4000 ms title needs at least 2000 ms of it in the file; otherwise the
    // check fails unmeasured.
    if (recorded < std::max(limits.minTitleMs, limits.titleShare * first)) {
      v.detail = "only " + Ms(std::max(recorded, 0.0)) + " of the title's " + Ms(first) + " were recorded";
    } else {
      const double top = loudest(0, end);
      v.passed = top < limits.silenceDb;
      v.detail = "loudest 10 ms of the first " + Ms(end) + ": " + Db(top) + " (limit " + Db(limits.silenceDb) + ")";
    }
    verdicts.push_back(v);
  }

  // Every cue and click played on an idle channel is heard soon after it is
  // played; those played while no music runs can only be heard through the sound
  // effects. (One queued behind others has no moment of its own to check: the
  // queue may be held back by a sleeping program, or cut short by the mixer.)
  {
    int checked = 0, heard = 0, alone = 0, aloneHeard = 0;
    std::string missed;
    for (std::size_t i = 0; i < story.sounds.size(); ++i) {
      const Sound& s = story.sounds[i];
      // Only sounds that started at their press are checked.
      if (starts[i] > s.t) continue;
      const double at = clock.FileMs(s.t);
      // With the defaults the window runs from 30 ms before to 300 ms after the mapped press.
      const bool ok = loudest(at - limits.effectEarlyMs, at + limits.effectLateMs) >= limits.soundDb;
      const bool withMusic = std::any_of(story.pieces.begin(), story.pieces.end(),
                                         [&](const Piece& p) { return s.t >= p.from && s.t <= p.to; });
      ++checked;
      heard += ok;
      if (!withMusic) {
        ++alone;
        aloneHeard += ok;
      }
      // At most five misses are listed; each entry ends in ';', so counting semicolons counts
      // entries.
      if (!ok && std::count(missed.begin(), missed.end(), ';') < 5)
        missed += " " + s.wave + " at t=" + Ms(s.t) + " (file " + Ms(at) + ");";
    }
    // Zero checked sounds fail; the counts of sounds played without music are only reported.
    Verdict v{"cues and clicks are heard", checked > 0 && heard == checked, ""};
    v.detail = std::to_string(heard) + " of the " + std::to_string(checked) + " played on an idle channel heard (" +
               std::to_string(story.sounds.size() - static_cast<std::size_t>(checked)) + " more were queued), " +
               std::to_string(aloneHeard) + " of the " + std::to_string(alone) + " played without music";
    if (!missed.empty()) v.detail += "; missed:" + missed;
    verdicts.push_back(v);
  }

  // Music sounds while a piece plays. A piece is judged only where the sound
  // effects alone could not have filled most of it.
  {
    int judged = 0, good = 0;
    std::string detail;
    for (const Piece& p : story.pieces) {
      const double from = clock.FileMs(p.from) + limits.musicSettleMs;
      const double to = std::min(clock.FileMs(p.to) - limits.effectEarlyMs, fileEnd);
      int slices = 0, loud = 0, withEffects = 0;
      // Only whole slices count, from the one after `from`'s slice to the last ending by `to`:
      // from at 1234 ms starts at slice 124.
      for (long s = std::max(0L, sliceOf(from) + 1); (s + 1) * kSliceMs <= to; ++s) {
        ++slices;
        loud += levels[static_cast<std::size_t>(s)] >= limits.soundDb;
        withEffects += effects.Contains(static_cast<double>(s * kSliceMs), static_cast<double>((s + 1) * kSliceMs));
      }
      const double ms = slices * kSliceMs;
      // A piece with no slices counts as all effects and is never judged.
      const double effectShare = slices ? static_cast<double>(withEffects) / slices : 1;
      detail += " " + p.file + ": ";
      if (ms < limits.minMusicMs || effectShare > limits.maxEffectShare) {
        detail += "not judged (" + Ms(ms) + ", " + Percent(effectShare) + " with effects);";
        continue;
      }
      ++judged;
      const double share = static_cast<double>(loud) / slices;
      good += share >= limits.musicShare;
      detail += Percent(share) + " of " + Ms(ms) + " has sound (" + Percent(effectShare) + " with effects);";
    }
    // Both enough judged pieces and every judged piece loud enough are needed.
    Verdict v{"music is heard", judged >= limits.minPiecesJudged && good == judged, ""};
    v.detail = std::to_string(good) + " of " + std::to_string(judged) + " judged pieces (need " +
               std::to_string(limits.minPiecesJudged) + ", each " + Percent(limits.musicShare) + " above " +
               Db(limits.soundDb) + "):" + detail;
    verdicts.push_back(v);
  }

  return verdicts;
}

}  // namespace story_audio
