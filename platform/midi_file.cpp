#include "platform/midi_file.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr double kMaxPieceMs = 24.0 * 60 * 60 * 1000;

class Reader {
 public:
  Reader(std::span<const std::uint8_t> b, std::size_t at, std::size_t end) : b_(b), at_(at), end_(end) {}
  bool Done() const { return at_ >= end_; }
  std::uint8_t Byte() {
    if (at_ >= end_) throw MidiFileError("truncated track");
    return b_[at_++];
  }
  std::uint8_t Peek() const {
    if (at_ >= end_) throw MidiFileError("truncated track");
    return b_[at_];
  }
  std::uint32_t VarLen() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t c = Byte();
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    throw MidiFileError("bad variable-length number");
  }
  void Skip(std::uint32_t n) {
    if (n > end_ - at_) throw MidiFileError("truncated event");
    at_ += n;
  }
  std::size_t At() const { return at_; }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t at_, end_;
};

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

}  // namespace

MidiFileInfo ParseMidiFile(std::span<const std::uint8_t> b) {
  if (b.size() < 14 || Be32(b, 0) != 0x4D546864 /* MThd */) throw MidiFileError("not a Standard MIDI file");
  const std::uint32_t headerLength = Be32(b, 4);
  if (headerLength < 6 || 8 + static_cast<std::uint64_t>(headerLength) > b.size()) throw MidiFileError("bad header");
  MidiFileInfo info;
  info.format = Be16(b, 8);
  info.tracks = Be16(b, 10);
  const std::uint16_t division = Be16(b, 12);
  if (info.format > 2 || info.tracks == 0 || division == 0) throw MidiFileError("bad header");
  // What the synthesiser takes and plays nothing of is refused here, where it
  // can be said: it counts time only in ticks a quarter note, and plays at most
  // 127 tracks.
  if (division & 0x8000) throw MidiFileError("SMPTE time division, which the synthesiser cannot play");
  if (info.tracks > kMaxMidiTracks)
    throw MidiFileError(std::to_string(info.tracks) + " tracks, more than the synthesiser plays (" +
                        std::to_string(kMaxMidiTracks) + ")");

  std::map<std::uint64_t, std::uint32_t> tempos;  // tick -> microseconds per quarter
  std::set<MidiPreset> presets;
  constexpr int kPercussionChannel = 9;
  constexpr int kPercussionBank = 128;
  std::uint64_t lastTick = 0;
  std::size_t at = 8 + headerLength;
  for (int t = 0; t < info.tracks; ++t) {
    if (at + 8 > b.size() || Be32(b, at) != 0x4D54726B /* MTrk */) throw MidiFileError("missing track");
    const std::uint32_t length = Be32(b, at + 4);
    if (length > b.size() - at - 8) throw MidiFileError("truncated track");
    Reader r(b, at + 8, at + 8 + length);
    std::uint64_t tick = 0;
    std::uint8_t status = 0;
    int bankOf[16] = {};  // the last bank select on each channel of this track
    bool chosen[16] = {};  // whether the channel has had a program change in this track
    while (!r.Done()) {
      tick += r.VarLen();
      std::uint8_t c = r.Peek();
      if (c & 0x80) {
        r.Byte();
        if (c < 0xF0) status = c;
      } else if (!status) {
        throw MidiFileError("data byte without status");
      } else {
        c = status;  // running status
      }
      if (c == 0xFF) {
        const std::uint8_t type = r.Byte();
        const std::uint32_t n = r.VarLen();
        if (type == 0x51 && n == 3) {
          const std::uint32_t us = (std::uint32_t{r.Byte()} << 16) | (std::uint32_t{r.Byte()} << 8) | r.Byte();
          tempos[tick] = us;
        } else {
          r.Skip(n);
        }
        if (type == 0x2F) break;  // end of track
      } else if (c == 0xF0 || c == 0xF7) {
        r.Skip(r.VarLen());
      } else if (c >= 0xF0) {
        throw MidiFileError("unexpected system message");
      } else {
        const std::uint8_t kind = c & 0xF0;
        const int channel = c & 0x0F;
        const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        std::uint8_t data[2] = {};
        for (int i = 0; i < dataBytes; ++i)
          if ((data[i] = r.Byte()) & 0x80) throw MidiFileError("bad event data");
        if (kind == 0xB0 && data[0] == 0) bankOf[channel] = data[1];
        const int bank = channel == kPercussionChannel ? kPercussionBank : bankOf[channel];
        if (kind == 0xC0) {
          presets.insert({bank, data[0]});
          chosen[channel] = true;
        }
        // A channel that plays before choosing an instrument plays the first one
        // of its bank (the standard kit on the percussion channel).
        if (kind == 0x90 && data[1] > 0 && !chosen[channel]) presets.insert({bank, 0});
      }
    }
    lastTick = std::max(lastTick, tick);
    at += 8 + length;
  }

  // Ticks to milliseconds through the tempo map (120 beats a minute until the first change).
  double ms = 0;
  std::uint64_t tick = 0;
  std::uint32_t usPerQuarter = 500000;
  for (const auto& [at, us] : tempos) {
    if (at >= lastTick) break;
    ms += static_cast<double>(at - tick) * usPerQuarter / 1000.0 / division;
    tick = at;
    usPerQuarter = us;
  }
  ms += static_cast<double>(lastTick - tick) * usPerQuarter / 1000.0 / division;
  // A damaged or hostile file may claim to last for ages (16 MB of the longest
  // delta times at the slowest tempo): a day is more than any piece takes.
  info.durationMs = static_cast<std::uint64_t>(std::min(ms, kMaxPieceMs));
  info.presets.assign(presets.begin(), presets.end());
  return info;
}

}  // namespace platform
