// The building blocks whose mistakes would spread through many files.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "midi_file.h"
#include "score.h"
#include "sprites.h"

namespace {

struct VarLenCase {
  std::uint32_t value;
  std::vector<std::uint8_t> bytes;
};

// For example, 0x80 is 1 << 7, so its groups are 1 and 0, giving 0x81 0x00; 0x0FFFFFFF is the
// largest value that fits in four bytes.
TEST(MidiVariableLength, EncodesSevenBitGroupsMostSignificantFirst) {
  const VarLenCase cases[] = {
      {0x00, {0x00}},
      {0x40, {0x40}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out;
    mediagen::PutVariableLength(out, c.value);
    EXPECT_EQ(out, c.bytes) << std::hex << c.value;
  }
  std::vector<std::uint8_t> out;
  // 0x10000000 needs 29 bits, one more than four seven-bit groups hold.
  EXPECT_THROW(mediagen::PutVariableLength(out, 0x10000000), std::out_of_range);
}

TEST(MidiTrack, ReleasesARepeatedNoteBeforeStrikingItAgain) {
  mediagen::MidiTrack t("x");
  t.Note(0, 100, 0, 60, 90);
  t.Note(100, 100, 0, 60, 90);
  // 0x64 in the expected bytes is a delta time of 100 ticks; the release uses velocity 64.
  const std::vector<std::uint8_t> chunk = t.EncodeChunk();
  // After the name meta event: note on, then at tick 100 note off before note on.
  const std::vector<std::uint8_t> tail = {0x00, 0x90, 60, 90, 0x64, 0x80, 60, 64, 0x00, 0x90, 60, 90,
                                          0x64, 0x80, 60, 64, 0x00, 0xFF, 0x2F, 0x00};
  ASSERT_GE(chunk.size(), tail.size());
  // Compares only the end of the chunk, so the track-name meta event before it is not checked.
  EXPECT_EQ(std::vector<std::uint8_t>(chunk.end() - static_cast<long>(tail.size()), chunk.end()), tail);
}

TEST(NoteNames, MapToMidiKeys) {
  // C4 is key 60 and C-1 is key 0; B#3 wraps up to 60 and Cb4 down to 59.
  const std::pair<const char*, int> cases[] = {
      {"C4", 60}, {"A4", 69}, {"C-1", 0}, {"G9", 127}, {"F#3", 54},
      {"Bb2", 46}, {"Cb4", 59}, {"B#3", 60}, {"E5", 76}, {"C#6", 85},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(mediagen::Pitch(name), key) << name;
  EXPECT_THROW(mediagen::Pitch("H4"), std::invalid_argument);
  EXPECT_THROW(mediagen::Pitch("C"), std::invalid_argument);
}

TEST(ChordSymbols, SpellTheirTones) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"C", {48, 52, 55}},      {"Am", {57, 60, 64}},     {"G7", {55, 59, 62, 65}},
      {"Dmaj7", {50, 54, 57, 61}}, {"F#m7", {54, 57, 61, 64}}, {"Bb", {58, 62, 65}},
      {"Esus4", {52, 57, 59}},
  };
  // The octave argument 3 puts each root in octave 3: C becomes 48, A becomes 57, Bb becomes 58.
  for (const auto& [symbol, keys] : cases) EXPECT_EQ(mediagen::ChordTones(symbol, 3), keys) << symbol;
  EXPECT_THROW(mediagen::ChordTones("Cxyz", 3), std::invalid_argument);
}

TEST(MelodyLines, AdvanceByTheirWrittenLengths) {
  mediagen::MidiTrack t("x");
  // 1060 = 1000 + (2 + 3 + 1) × 10, so the rest advances the tick just as notes do.
  EXPECT_EQ(mediagen::PlayLine(t, 0, 1000, "C4:2 r:3 E4:1", 10, 80), 1060u);
  EXPECT_THROW(mediagen::PlayLine(t, 0, 0, "C4", 10, 80), std::invalid_argument);
}

TEST(SpriteTables, AreRectangular) {
  const mediagen::Sprite* sprites[] = {&mediagen::HeroStanding(), &mediagen::HeroPushing(),
                                       &mediagen::HeroCrushed(),  &mediagen::HeroFlying(),
                                       &mediagen::RodiStanding(), &mediagen::RodiPushing()};
  for (const auto* s : sprites) {
    ASSERT_GT(s->Height(), 0);
    // A row shorter or longer than the first would make Width() wrong for some rows.
    for (const auto& row : s->rows) EXPECT_EQ(static_cast<int>(row.size()), s->Width()) << row;
  }
}

}  // namespace
