// Reading Standard MIDI files: how long a piece plays, which instruments it
// selects, and which damaged files are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/midi_file.h"
#include "test_media.h"

using platform::MidiFileError;
using platform::MidiPreset;
using platform::ParseMidiFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Header(int format, int tracks, std::uint16_t division) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks),
          static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
}

// A track chunk around `events` (delta times included), ended properly.
Bytes Track(Bytes events) {
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  const auto n = static_cast<std::uint32_t>(events.size());
  Bytes t{'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  t.resize(8 + events.size());
  std::copy(events.begin(), events.end(), t.begin() + 8);
  return t;
}

Bytes File(Bytes header, const std::vector<Bytes>& tracks) {
  for (const Bytes& t : tracks) header.insert(header.end(), t.begin(), t.end());
  return header;
}

// 480 ticks a quarter; 0x83 0x60 is a delta of 480 ticks.
constexpr std::uint16_t kPpq = 480;
const Bytes kQuarterNote{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};

TEST(MidiFileDuration, FollowsTheTempoMapAndTheLongestTrack) {
  struct Case {
    const char* what;
    Bytes file;
    std::uint64_t ms;
  };
  const Case cases[] = {
      {"one note at the default 120 beats a minute", testmedia::Midi(1000), 1000},
      {"a quarter at 120", File(Header(0, 1, kPpq), {Track(kQuarterNote)}), 500},
      {"the tempo doubled after a quarter",
       File(Header(0, 1, kPpq), {Track({0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90,
                                        0x83, 0x60, 0x80, 60, 0})}),
       750},
      {"running status for the note off",
       File(Header(0, 1, kPpq), {Track({0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x83, 0x60, 62, 0})}), 1000},
      {"a tempo in the first track governs the second, which is longer",
       File(Header(1, 2, kPpq), {Track({0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40}),  // 1 s a quarter
                                 Track({0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0})}),  // 960 ticks
       2000},
      // The longest delta time at the slowest tempo: over 86 days, counted as one.
      {"a piece that claims to last for ages",
       File(Header(0, 1, 1), {Track({0x00, 0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100})}),
       24u * 60 * 60 * 1000},
      {"a system exclusive message is skipped",
       File(Header(0, 1, kPpq), {Track({0x00, 0xF0, 3, 0x7E, 0x09, 0xF7, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80,
                                        60, 0})}),
       500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseMidiFile(c.file).durationMs, c.ms);
  }
}

TEST(MidiFilePresets, ListsEveryInstrumentOnceWithItsBank) {
  const Bytes file = File(Header(1, 2, kPpq),
                          {Track({0x00, 0xC0, 48,           // strings on channel 1
                                  0x00, 0xC9, 25,           // a kit on the percussion channel
                                  0x00, 0xB2, 0, 8,         // bank 8 on channel 3...
                                  0x00, 0xC2, 4,            // ...for its program
                                  0x00, 0xC0, 48}),         // the strings again
                           Track({0x00, 0xC1, 0, 0x00, 0x91, 60, 100, 0x10, 0x81, 60, 0})});
  EXPECT_EQ(ParseMidiFile(file).presets, (std::vector<MidiPreset>{{0, 0}, {0, 48}, {8, 4}, {128, 25}}));
  // Notes before any program change play the first instrument of their bank.
  EXPECT_EQ(ParseMidiFile(testmedia::Midi(100)).presets, (std::vector<MidiPreset>{{0, 0}}));
  const Bytes unchosen = File(Header(0, 1, kPpq), {Track({0x00, 0x99, 38, 100,        // a drum, no kit chosen
                                                          0x00, 0xB3, 0, 8,           // bank 8 on channel 4...
                                                          0x00, 0x93, 60, 100,        // ...played at once
                                                          0x00, 0x94, 62, 0,          // a silent note-on
                                                          0x00, 0xC5, 7, 0x00, 0x95, 60, 100})});  // chosen first
  EXPECT_EQ(ParseMidiFile(unchosen).presets, (std::vector<MidiPreset>{{0, 7}, {8, 0}, {128, 0}}));
}

TEST(MidiFileErrors, RefusesDamagedFiles) {
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes longTrack = File(Header(0, 1, kPpq), {Track(kQuarterNote)});
  longTrack[21] += 1;  // the track claims one byte more than the file has
  const Bytes header = Header(0, 1, kPpq);
  Bytes fiveByteDelta = File(Header(0, 1, kPpq), {Track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100})});
  const Case cases[] = {
      {"nothing", {}},
      {"a RIFF file", testmedia::Wave({1, 2})},
      {"a header cut short", Bytes(header.begin(), header.begin() + 12)},
      {"no tracks", File(Header(0, 0, kPpq), {})},
      {"format 3", File(Header(3, 1, kPpq), {Track(kQuarterNote)})},
      {"no time division", File(Header(0, 1, 0), {Track(kQuarterNote)})},
      {"fewer tracks than the header says", File(Header(1, 2, kPpq), {Track(kQuarterNote)})},
      {"a track longer than the file", longTrack},
      {"a data byte before any status", File(Header(0, 1, kPpq), {Track({0x00, 60, 100})})},
      {"a status byte inside a note", File(Header(0, 1, kPpq), {Track({0x00, 0x90, 0x90, 100})})},
      {"a delta time of five bytes", fiveByteDelta},
      {"a meta event longer than its track", File(Header(0, 1, kPpq), {Track({0x00, 0xFF, 0x01, 0x7F, 'a'})})},
      {"a real-time message in the file", File(Header(0, 1, kPpq), {Track({0x00, 0xF8})})},
      // Well formed, but the synthesiser plays nothing of them.
      {"SMPTE time (25 frames of 40 ticks)", File(Header(0, 1, 0xE728), {Track(kQuarterNote)})},
      {"128 tracks", File(Header(1, 128, kPpq), std::vector<Bytes>(128, Track(kQuarterNote)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(ParseMidiFile(c.file), MidiFileError);
  }
}

TEST(MidiFileErrors, TakesAsManyTracksAsTheSynthesiserPlays) {
  EXPECT_EQ(ParseMidiFile(File(Header(1, 127, kPpq), std::vector<Bytes>(127, Track(kQuarterNote)))).tracks, 127);
}

}  // namespace
