// The glyph atlas: what is written reads back the same, anything damaged or
// hostile is refused with a clear error, and its fonts draw as the faces they
// were captured from, with sensible stand-ins for what is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/glyph_atlas.h"
#include "platform/block_fonts.h"

using platform::AtlasFace;
using platform::AtlasFonts;
using platform::AtlasGlyph;
using platform::GlyphAtlas;
using platform::GlyphAtlasError;

namespace {

// Two faces captured from the headless block glyphs: real shapes, ink at offsets.
GlyphAtlas SmallAtlas() {
  // The first face captures four characters, which the atlas holds sorted by code point, so the
  // space, 0x20, comes first; the second face holds one glyph.
  platform::BlockFonts blocks;
  GlyphAtlas atlas;
  atlas.faces.push_back(platform::CaptureFace(*blocks.Face("A", 12, false), "A", 12, false, U"AB 宇"));
  atlas.faces.push_back(platform::CaptureFace(*blocks.Face("Bee", 19, true), "Bee", 19, true, U"x"));
  return atlas;
}

// Where the fields of the first face and its first glyph lie in SmallAtlas()'s bytes.
constexpr std::size_t kFaceCountAt = 10;
// Offsets follow from the layout: an 8-byte magic, a 2-byte version at 8 and a 2-byte face count
// at 10, so face 0 begins at 12 with its name length.
constexpr std::size_t kNameLengthAt = 12;
// 12 + 1 length byte + 1 name byte + 2 height bytes = 16.
constexpr std::size_t kBoldAt = 12 + 1 + 1 + 2;     // after the one-byte name "A" and the pixel height
constexpr std::size_t kAscentAt = kBoldAt + 1;
// 16 + 1 bold byte + 2 ascent bytes + 2 more = 21, where the 4-byte glyph count starts.
constexpr std::size_t kGlyphCountAt = kBoldAt + 5;
constexpr std::size_t kGlyph0At = kGlyphCountAt + 4;  // code point, advance, left, top, width, height
// Glyph 0 starts at 25: code point 4 bytes, then two-byte advance at +4, left at +6, top at +8,
// width at +10 and height at +12.
constexpr std::size_t kGlyph0WidthAt = kGlyph0At + 10;

// Writes little-endian: low byte first, so Put16(b, 8, 2) stores 02 00.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
// Low half first, so with Put16 the four bytes are also little-endian.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// An empty string means the bytes were read without error, so tests can compare the result
// directly.
std::string ReadError(const std::vector<std::uint8_t>& bytes) {
  try {
    platform::ReadGlyphAtlas(bytes);
  } catch (const GlyphAtlasError& e) {
    return e.what();
  }
  return "";
}

bool SamePixels(const platform::Bitmap& a, const platform::Bitmap& b) { return a.Pixels() == b.Pixels(); }

}  // namespace

TEST(GlyphAtlasFile, WhatIsWrittenReadsBackTheSame) {
  const GlyphAtlas atlas = SmallAtlas();
  // A, B, space and 宇 give four glyphs, confirming the capture took every character.
  ASSERT_EQ(atlas.faces[0].glyphs.size(), 4u);
  EXPECT_EQ(platform::ReadGlyphAtlas(platform::WriteGlyphAtlas(atlas)), atlas);

  // The process id in the file name keeps parallel runs apart.
  const auto path = std::filesystem::temp_directory_path() / ("orvan-atlas-" + std::to_string(::getpid()));
  {
    const auto bytes = platform::WriteGlyphAtlas(atlas);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(platform::LoadGlyphAtlas(path.string()), atlas);
  std::filesystem::remove(path);
  // After the file is removed, loading must throw, and the message must name the path.
  try {
    platform::LoadGlyphAtlas(path.string());
    FAIL() << "a missing file was read";
  } catch (const GlyphAtlasError& e) {
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
}

TEST(GlyphAtlasFile, DamagedOrHostileBytesAreRefusedSayingWhy) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* error;
  };
  const std::vector<Case> cases{
      {"empty", [](auto& b) { b.clear(); }, "cut short in the header"},
      {"another magic", [](auto& b) { b[0] = 'X'; }, "does not start with ORVGLYPH"},
      {"a later version", [](auto& b) { Put16(b, 8, 2); }, "version 2 is not known"},
      {"no faces", [](auto& b) { Put16(b, kFaceCountAt, 0); }, "no faces"},
      {"more faces than bytes", [](auto& b) { Put16(b, kFaceCountAt, 0xFFFF); }, "65535 faces cannot fit"},
      {"a name past the end", [](auto& b) { b[kNameLengthAt] = 0xFF; b.resize(kNameLengthAt + 40); },
       "cut short in face 0's name"},
      {"bold neither 0 nor 1", [](auto& b) { b[kBoldAt] = 7; }, "bold must be 0 or 1"},
      {"an ascent taller than the cell", [](auto& b) { Put16(b, kAscentAt, 0x7FFF); }, "ascent or cell height"},
      {"more glyphs than bytes", [](auto& b) { Put32(b, kGlyphCountAt, 0xFFFFFFFF); }, "4294967295 glyphs cannot fit"},
      {"a code point past Unicode", [](auto& b) { Put32(b, kGlyph0At, 0x110000); }, "not a Unicode code point"},
      {"code points out of order", [](auto& b) { Put32(b, kGlyph0At, 0x10FFFF); }, "must ascend"},
      {"a glyph wider than any", [](auto& b) { Put16(b, kGlyph0WidthAt, 0xFFFF); }, "size out of range"},
      {"bits past the end", [](auto& b) { Put16(b, kGlyph0WidthAt, 2000), Put16(b, kGlyph0WidthAt + 2, 2000); },
       "glyph 0's bits"},
      {"an advance beyond reason", [](auto& b) { Put16(b, kGlyph0At + 4, 0x8000); }, "advance or offset"},
      {"bytes after the last face", [](auto& b) { b.push_back(0); }, "1 bytes follow the last face"},
  };
  const std::vector<std::uint8_t> good = platform::WriteGlyphAtlas(SmallAtlas());
  // These checks confirm that the offset constants match the bytes written, so each spoiled case
  // really changes the field it names.
  ASSERT_EQ(good[kNameLengthAt], 1);
  ASSERT_EQ(good[kBoldAt], 0);
  // A space is the lowest code point captured, so it is glyph 0.
  ASSERT_EQ(good[kGlyph0At], ' ');  // the first glyph, in ascending order
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    // Each case spoils its own copy of the good bytes, so one case never leaks into the next.
    c.spoil(bytes);
    const std::string error = ReadError(bytes);
    EXPECT_NE(error.find("bad glyph atlas: "), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

// Every prefix shorter than the full atlas must be refused, from zero bytes up to one short of the
// end.
TEST(GlyphAtlasFile, EveryCutIsRefusedAndNoChangedByteGetsPastTheReader) {
  const std::vector<std::uint8_t> good = platform::WriteGlyphAtlas(SmallAtlas());
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(ReadError(cut), "") << "cut at " << n;
  }
  // Whatever a byte becomes, the reader either reads a whole atlas or says why not;
  // nothing else escapes it (and the sanitizers see every read).
  for (std::size_t at = 0; at < good.size(); ++at)
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<std::uint8_t> bytes = good;
      // Each byte is set in turn to five edge values; reading must either give an atlas with at
      // least one face or throw GlyphAtlasError, and any other exception or a crash fails the
      // test.
      bytes[at] = value;
      try {
        const GlyphAtlas read = platform::ReadGlyphAtlas(bytes);
        EXPECT_FALSE(read.faces.empty());
      } catch (const GlyphAtlasError&) {
      }
    }
}

// The writer throws on each atlas the reader would refuse: glyphs out of order, the same face
// twice, bits one byte short, and no faces.
TEST(GlyphAtlasFile, AnAtlasThatCouldNotBeReadIsNotWritten) {
  GlyphAtlas unordered = SmallAtlas();
  std::swap(unordered.faces[0].glyphs[0], unordered.faces[0].glyphs[1]);
  GlyphAtlas twice = SmallAtlas();
  twice.faces.push_back(twice.faces[0]);
  GlyphAtlas wrongBits = SmallAtlas();
  wrongBits.faces[0].glyphs[1].bits.pop_back();
  const GlyphAtlas none;
  for (const GlyphAtlas* atlas : std::vector<const GlyphAtlas*>{&unordered, &twice, &wrongBits, &none})
    EXPECT_THROW(platform::WriteGlyphAtlas(*atlas), GlyphAtlasError);
}

TEST(AtlasFonts, DrawAndMeasureAsTheFacesTheyWereCapturedFrom) {
  platform::BlockFonts blocks;
  const std::u32string text = U"AB 宇 BA宇";
  // Uses the atlas after a write and a read, so the file format also keeps what drawing needs.
  AtlasFonts fonts(platform::ReadGlyphAtlas(platform::WriteGlyphAtlas(SmallAtlas())));
  auto original = blocks.Face("A", 12, false);
  auto atlas = fonts.Face("A", 12, false);
  EXPECT_EQ(atlas->CellHeight(), original->CellHeight());
  EXPECT_EQ(atlas->Ascent(), original->Ascent());
  EXPECT_EQ(atlas->Measure(text), original->Measure(text));
  // Inside the bitmap and cut by each of its edges.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{3, 2}, {-7, -5}, {40, 10}, {-200, 0}}) {
    platform::Bitmap expected(60, 16, platform::kWhite), drawn(60, 16, platform::kWhite);
    original->Draw(expected, x, y, text, 0x123456);
    atlas->Draw(drawn, x, y, text, 0x123456);
    EXPECT_TRUE(SamePixels(drawn, expected)) << "at " << x << ", " << y;
  }
}

TEST(AtlasFonts, AMissingCharacterDrawsNothingAndTakesHalfAnEm) {
  AtlasFonts fonts(SmallAtlas());
  auto face = fonts.Face("A", 12, false);
  // A character with no glyph advances half the em: 12 / 2 = 6, and adds that to a string's width.
  EXPECT_EQ(face->Measure(U"\u30A2"), 6);
  EXPECT_EQ(face->Measure(U"A\u30A2B"), face->Measure(U"AB") + 6);
  platform::Bitmap withGap(60, 16, platform::kWhite), shifted(60, 16, platform::kWhite);
  // Drawing the missing character then A must match A alone drawn 6 pixels in, so the gap is
  // blank.
  face->Draw(withGap, 0, 0, U"\u30A2A", platform::kBlack);
  face->Draw(shifted, 6, 0, U"A", platform::kBlack);
  EXPECT_TRUE(SamePixels(withGap, shifted));
}

TEST(AtlasFonts, AFaceNotInTheAtlasFallsBackToTheNearest) {
  platform::BlockFonts blocks;
  GlyphAtlas atlas;
  // Cell heights tell the faces apart: the block glyphs' cell is the em.
  for (const auto& [name, em, bold] : std::vector<std::tuple<std::string, int, bool>>{
           {"P", 12, false}, {"P", 19, true}, {"M", 11, false}, {"M", 30, true}})
    atlas.faces.push_back(platform::CaptureFace(*blocks.Face(name, em, bold), name, em, bold, U"x"));
  AtlasFonts fonts(std::move(atlas));
  struct Case {
    std::string name;
    int em;
    bool bold;
    int cell;  // of the face expected
  };
  // The choice follows from the cases: P 14 bold takes P 12 (off by 2, not 7) though its weight
  // differs, so size wins over weight; P 16 takes 19 (off by 3, not 4); Q matches no name and
  // takes the nearest size of all four faces.
  for (const Case& c : std::vector<Case>{{"P", 12, false, 12},    // itself
                                         {"P", 19, false, 19},    // the other weight, same size
                                         {"P", 14, true, 12},     // the same name, nearest size
                                         {"P", 16, false, 19},
                                         {"M", 12, false, 11},
                                         {"Q", 29, false, 30},    // another name: nearest size of all
                                         {"Q", 12, true, 12}}) {
    EXPECT_EQ(fonts.Face(c.name, c.em, c.bold)->CellHeight(), c.cell) << c.name << " " << c.em << " " << c.bold;
  }
}
