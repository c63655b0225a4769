// The glyph atlas file: writing it, and reading it back without trusting it.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

#include "platform/file_read.h"
#include "platform/glyph_atlas.h"

namespace platform {
namespace {

// Eight bytes with no terminating NUL, so sizeof kMagic is 8 and both the write and the comparison
// cover exactly the tag.
constexpr char kMagic[] = {'O', 'R', 'V', 'G', 'L', 'Y', 'P', 'H'};
constexpr std::uint16_t kVersion = 1;
// Far beyond any real face, and small enough that no sum or product of them overflows.
constexpr int kMaxPixelHeight = 1024;
// At the limit a glyph has 2048 × 2048 = 4194304 bits, or 524288 packed bytes, which BitBytes
// computes in size_t.
constexpr int kMaxGlyphSide = 2048;
constexpr int kMaxOffset = 4096;  // advance, left and top, either way
// A glyph takes at least its fixed fields: what a count may promise at most.
constexpr std::size_t kGlyphHeaderBytes = 4 + 2 * 5;
// The fixed fields of a face: name length, pixel height, bold, ascent, cell height and glyph
// count, 12 bytes in all, which bounds how many faces the remaining bytes can promise.
constexpr std::size_t kFaceHeaderBytes = 1 + 2 + 1 + 2 + 2 + 4;

// Rounds up to whole bytes: a 3 × 3 glyph has 9 bits and takes 2 bytes.
std::size_t BitBytes(int width, int height) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 7) / 8;
}

// Formats six hex digits, then drops leading zeros but keeps at least four. 'A' gives "000041",
// the first non-zero is at 4, min(4, 2) = 2 drops two, and the result is "U+0041". 0x1F600 drops
// one and gives "U+1F600". 0 finds no non-zero digit, so npos is capped at 2, giving "U+0000".
std::string Hex(char32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int shift = 20; shift >= 0; shift -= 4) s += digits[(c >> shift) & 0xF];
  s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 4));
  return "U+" + s;
}

std::string FaceLabel(std::size_t index, const AtlasFace& face) {
  return "face " + std::to_string(index) + " (\"" + face.name + "\" " + std::to_string(face.pixelHeight) + " px" +
         (face.bold ? " bold" : "") + ")";
}

// Every refusal, whether on writing or on reading, passes through here, so each message carries
// the same prefix.
[[noreturn]] void Bad(const std::string& what) { throw GlyphAtlasError("bad glyph atlas: " + what); }

// ---- Rules that both sides keep ---------------------------------------------------

void CheckFace(std::size_t index, const AtlasFace& face) {
  if (face.name.empty() || face.name.size() > 255) Bad(FaceLabel(index, face) + ": the name must be 1 to 255 bytes");
  if (face.pixelHeight < 1 || face.pixelHeight > kMaxPixelHeight)
    Bad(FaceLabel(index, face) + ": pixel height out of range");
  if (face.cellHeight < 0 || face.cellHeight > 2 * kMaxPixelHeight || face.ascent < 0 ||
      face.ascent > face.cellHeight)
    Bad(FaceLabel(index, face) + ": ascent or cell height out of range");
}

void CheckGlyph(std::size_t index, const AtlasFace& face, const AtlasGlyph& g, char32_t previous, bool first) {
  const std::string where = FaceLabel(index, face) + ", glyph " + Hex(g.codepoint);
  if (g.codepoint > 0x10FFFF) Bad(where + ": not a Unicode code point");
  // Strictly ascending order refuses duplicates as well as disorder. `previous` is ignored for the
  // first glyph.
  if (!first && g.codepoint <= previous) Bad(where + ": code points must ascend, each once");
  if (g.width < 0 || g.height < 0 || g.width > kMaxGlyphSide || g.height > kMaxGlyphSide)
    Bad(where + ": size out of range");
  if (std::abs(g.advance) > kMaxOffset || std::abs(g.left) > kMaxOffset || std::abs(g.top) > kMaxOffset)
    Bad(where + ": advance or offset out of range");
}

// ---- Writing --------------------------------------------------------------------------

class Writer {
 public:
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void U8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
  // The comma operator sequences the two writes, so the low byte always comes first: 0x1234 is
  // written as 34 12.
  void U16(unsigned v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
  // Two's complement in 16 bits: -1 is written as FF FF, and Reader::I16 turns it back into -1.
  void I16(int v) { U16(static_cast<unsigned>(v) & 0xFFFF); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// ---- Reading --------------------------------------------------------------------------

class Reader {
 public:
  // The reader only views the bytes, so they must outlive it.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - at_; }
  // Compares n with the bytes left instead of computing at_ + n, so even a huge count read from
  // the file cannot overflow or read past the end.
  std::span<const std::uint8_t> Take(std::size_t n, const std::string& what) {
    if (n > Left()) Bad("cut short in " + what);
    auto s = bytes_.subspan(at_, n);
    at_ += n;
    return s;
  }
  unsigned U8(const std::string& what) { return Take(1, what)[0]; }
  unsigned U16(const std::string& what) {
    auto s = Take(2, what);
    return s[0] | (static_cast<unsigned>(s[1]) << 8);
  }
  int I16(const std::string& what) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(what))); }
  std::uint32_t U32(const std::string& what) {
    auto s = Take(4, what);
    return s[0] | (static_cast<std::uint32_t>(s[1]) << 8) | (static_cast<std::uint32_t>(s[2]) << 16) |
           (static_cast<std::uint32_t>(s[3]) << 24);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Reads the fixed fields first. The packed bits are taken from the input before `bits` is resized,
// so bits is never resized beyond eight entries per byte actually present.
AtlasGlyph ReadGlyph(Reader& in, const std::string& where) {
  AtlasGlyph g;
  g.codepoint = in.U32(where);
  g.advance = in.I16(where);
  g.left = in.I16(where);
  g.top = in.I16(where);
  g.width = static_cast<int>(in.U16(where));
  g.height = static_cast<int>(in.U16(where));
  if (g.width > kMaxGlyphSide || g.height > kMaxGlyphSide) return g;  // refused by CheckGlyph, before any read
  const auto packed = in.Take(BitBytes(g.width, g.height), where + "'s bits");
  g.bits.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
  // Bit i lives in byte i / 8 at position 7 - i % 8, most significant bit first: i = 9 is byte 1,
  // mask 0x40. Padding bits in the last byte are ignored.
  for (std::size_t i = 0; i < g.bits.size(); ++i) g.bits[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
  return g;
}

}  // namespace

// Checks each face and glyph while writing and throws partway through on any breach, so bytes are
// returned only for an atlas that reading accepts.
std::vector<std::uint8_t> WriteGlyphAtlas(const GlyphAtlas& atlas) {
  if (atlas.faces.empty() || atlas.faces.size() > 0xFFFF) Bad("it must have 1 to 65535 faces");
  Writer out;
  out.Bytes(kMagic, sizeof kMagic);
  out.U16(kVersion);
  out.U16(static_cast<unsigned>(atlas.faces.size()));
  // A name, pixel height and bold triple may appear only once, the same rule ReadGlyphAtlas keeps.
  std::set<std::tuple<std::string, int, bool>> seen;
  for (std::size_t f = 0; f < atlas.faces.size(); ++f) {
    const AtlasFace& face = atlas.faces[f];
    CheckFace(f, face);
    if (!seen.emplace(face.name, face.pixelHeight, face.bold).second) Bad(FaceLabel(f, face) + " is there twice");
    out.U8(static_cast<unsigned>(face.name.size()));
    out.Bytes(face.name.data(), face.name.size());
    out.U16(static_cast<unsigned>(face.pixelHeight));
    out.U8(face.bold ? 1 : 0);
    out.U16(static_cast<unsigned>(face.ascent));
    out.U16(static_cast<unsigned>(face.cellHeight));
    out.U32(static_cast<std::uint32_t>(face.glyphs.size()));
    for (std::size_t i = 0; i < face.glyphs.size(); ++i) {
      const AtlasGlyph& g = face.glyphs[i];
      CheckGlyph(f, face, g, i ? face.glyphs[i - 1].codepoint : 0, i == 0);
      // Reading rebuilds exactly width × height entries, so this check is what lets a written
      // atlas read back equal to the original.
      if (g.bits.size() != static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height))
        Bad(FaceLabel(f, face) + ", glyph " + Hex(g.codepoint) + ": the bits do not match the size");
      out.U32(g.codepoint);
      out.I16(g.advance);
      out.I16(g.left);
      out.I16(g.top);
      out.U16(static_cast<unsigned>(g.width));
      out.U16(static_cast<unsigned>(g.height));
      // The packed buffer starts zeroed, so the padding bits are written as 0 and only nonzero
      // entries set a bit.
      std::vector<std::uint8_t> packed(BitBytes(g.width, g.height));
      for (std::size_t b = 0; b < g.bits.size(); ++b)
        if (g.bits[b]) packed[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8));
      out.Bytes(packed.data(), packed.size());
    }
  }
  return out.Take();
}

// Every read goes through Reader::Take, so input that is cut short throws instead of reading past
// the end. Each count is checked against the bytes left before anything is reserved for it.
GlyphAtlas ReadGlyphAtlas(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  const auto magic = in.Take(sizeof kMagic, "the header");
  if (!std::equal(magic.begin(), magic.end(), kMagic)) Bad("it does not start with ORVGLYPH");
  const unsigned version = in.U16("the header");
  if (version != kVersion) Bad("version " + std::to_string(version) + " is not known (1 is)");
  const unsigned faceCount = in.U16("the header");
  if (faceCount == 0) Bad("it has no faces");
  // Each face needs at least 12 bytes: with 100 bytes left, at most 100 / 12 = 8 faces can be
  // promised.
  if (faceCount > in.Left() / kFaceHeaderBytes)
    Bad(std::to_string(faceCount) + " faces cannot fit in the " + std::to_string(in.Left()) + " bytes left");

  GlyphAtlas atlas;
  std::set<std::tuple<std::string, int, bool>> seen;
  for (unsigned f = 0; f < faceCount; ++f) {
    const std::string where = "face " + std::to_string(f);
    AtlasFace face;
    // The length is one byte, so a name holds at most 255 bytes. An empty name passes Take, but
    // CheckFace refuses it.
    const auto name = in.Take(in.U8(where), where + "'s name");
    face.name.assign(name.begin(), name.end());
    face.pixelHeight = static_cast<int>(in.U16(where));
    const unsigned bold = in.U8(where);
    // Only 0 or 1 is accepted, so writing the atlas again yields the same byte.
    if (bold > 1) Bad(where + ": bold must be 0 or 1, not " + std::to_string(bold));
    face.bold = bold == 1;
    face.ascent = static_cast<int>(in.U16(where));
    face.cellHeight = static_cast<int>(in.U16(where));
    CheckFace(f, face);
    if (!seen.emplace(face.name, face.pixelHeight, face.bold).second) Bad(FaceLabel(f, face) + " is there twice");
    const std::uint32_t glyphCount = in.U32(where);
    // Bounds the count before reserve: with 1400 bytes left, at most 1400 / 14 = 100 glyphs fit,
    // so the reservation can never exceed what the input could hold.
    if (glyphCount > in.Left() / kGlyphHeaderBytes)
      Bad(FaceLabel(f, face) + ": " + std::to_string(glyphCount) + " glyphs cannot fit in the " +
          std::to_string(in.Left()) + " bytes left");
    face.glyphs.reserve(glyphCount);
    for (std::uint32_t i = 0; i < glyphCount; ++i) {
      AtlasGlyph g = ReadGlyph(in, FaceLabel(f, face) + ", glyph " + std::to_string(i));
      // Checking after the read also catches the oversized glyph that ReadGlyph returned early
      // with no bits.
      CheckGlyph(f, face, g, i ? face.glyphs.back().codepoint : 0, i == 0);
      face.glyphs.push_back(std::move(g));
    }
    atlas.faces.push_back(std::move(face));
  }
  // Trailing bytes are refused, so the input must be exactly one atlas.
  if (in.Left() != 0) Bad(std::to_string(in.Left()) + " bytes follow the last face");
  return atlas;
}

GlyphAtlas LoadGlyphAtlas(const std::string& path) {
  try {
    // Catches any std::exception, including FileReadError and GlyphAtlasError, and rethrows it as
    // GlyphAtlasError prefixed with the path.
    return ReadGlyphAtlas(ReadRegularFile(path, kMaxGlyphAtlasBytes));
  } catch (const std::exception& e) {
    throw GlyphAtlasError(path + ": " + e.what());
  }
}

}  // namespace platform
