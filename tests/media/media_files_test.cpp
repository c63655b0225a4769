// The generated files as the game's loaders will see them: names, container
// layouts, formats, durations, and byte-for-byte reproducibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/asset_check.h"
#include "media.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads little-endian through at(), so a header field that runs past the end of a truncated file
// throws std::out_of_range instead of reading past the vector.
std::uint32_t Le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t Le32(const Bytes& b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
// Big-endian, as MIDI chunk lengths are stored; the first byte is widened to 32 bits before the
// 24-bit shift so a high bit cannot land in a signed int's sign bit.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) | b.at(at + 3);
}
// The four bytes at `at` as text, used to compare chunk and header tags such as "RIFF" or "MTrk".
std::string Tag(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Generates the whole media set once per test binary and shares it among all tests through the
// function-local static.
const std::map<std::string, Bytes>& AllFiles() {
  static const std::map<std::string, Bytes> files = [] {
    std::map<std::string, Bytes> m;
    // Keyed by path, so a path generated twice keeps only its last bytes;
    // GeneratesExactlyTheFilesTheGameLoads compares counts to catch that.
    for (auto& f : mediagen::GenerateAllMedia()) m[f.path] = std::move(f.bytes);
    return m;
  }();
  return files;
}

// Throws rather than returning an empty vector, so a missing file fails its test with the file's
// path in the message.
const Bytes& File(const std::string& path) {
  const auto it = AllFiles().find(path);
  if (it == AllFiles().end()) throw std::runtime_error("not generated: " + path);
  return it->second;
}

// The pictures the game loads, by name (the game's own list of its files).
std::vector<std::string> Pictures() {
  std::vector<std::string> names;
  for (const std::string& file : GameAssetFiles())
    if (file.rfind("cg/", 0) == 0) names.push_back(file.substr(3, file.size() - 3 - 4));
  return names;
}

// ---------------------------------------------------------------- the file set

TEST(MediaSet, GeneratesExactlyTheFilesTheGameLoads) {
  // The game's own file list is the reference, so a file the loader expects but the generator
  // skips fails here.
  const std::set<std::string> expected(GameAssetFiles().begin(), GameAssetFiles().end());
  std::set<std::string> actual;
  for (const auto& [path, bytes] : AllFiles()) actual.insert(path);
  EXPECT_EQ(actual, expected);
  // The map above merges duplicate paths, so only the raw count of generated entries can show a
  // path produced twice.
  EXPECT_EQ(mediagen::GenerateAllMedia().size(), expected.size()) << "a file is generated twice";
}

// Keys are paths relative to `root` in generic form with forward slashes, so they match the
// generated paths on every platform.
std::map<std::string, Bytes> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), root).generic_string()] =
        Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(MediaSet, TwoRunsWriteIdenticalBytes) {
  // The folder name carries the test run's random seed, and is emptied first so files left by an
  // earlier run cannot be read as this run's output.
  const auto base = std::filesystem::temp_directory_path() /
                    ("orvan_media_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(base);
  mediagen::WriteAllMedia(base / "a");
  mediagen::WriteAllMedia(base / "b");
  const auto a = ReadTree(base / "a"), b = ReadTree(base / "b");
  std::filesystem::remove_all(base);
  // Stops here if the counts differ, because a.at(path) below would throw on a file that was not
  // written.
  ASSERT_EQ(a.size(), AllFiles().size());
  EXPECT_TRUE(a == b);
  // What was written is what the library produced in memory.
  for (const auto& [path, bytes] : AllFiles()) EXPECT_TRUE(a.at(path) == bytes) << path;
}

TEST(MediaSet, WritingIntoAnUnwritablePlaceThrows) {
  // A regular file where the output folder should be.
  const auto blocker = std::filesystem::temp_directory_path() / "orvan_media_test_blocker";
  // The temporary stream writes and closes at the end of this statement, so the blocking file
  // exists before WriteAllMedia is called.
  std::ofstream(blocker) << "x";
  EXPECT_ANY_THROW(mediagen::WriteAllMedia(blocker));
  std::filesystem::remove(blocker);
}

// ---------------------------------------------------------------- pictures

struct Picture {
  // Fields read from the header; `bits` is the bits per pixel.
  int width = 0, height = 0, bits = 0;
  std::vector<std::array<int, 3>> palette;
  std::vector<std::uint8_t> index;  // top-down, width * height
  // Palette colour of a pixel as {r, g, b}; both lookups use at(), so a coordinate outside the
  // picture throws.
  std::array<int, 3> Rgb(int x, int y) const { return palette.at(index.at(std::size_t(y * width + x))); }
};

// Parses the file the way a strict 8-bit BMP reader would, checking every
// header field on the way.
Picture ParseBmp(const Bytes& b) {
  Picture p;
  EXPECT_EQ(Tag(b, 0).substr(0, 2), "BM");
  EXPECT_EQ(Le32(b, 2), b.size()) << "file size field";
  const std::uint32_t offset = Le32(b, 10);
  EXPECT_EQ(Le32(b, 14), 40u) << "BITMAPINFOHEADER";
  p.width = static_cast<int>(Le32(b, 18));
  // Read as signed because a negative BMP height means rows stored top-down; the test expects a
  // positive height.
  p.height = static_cast<int>(static_cast<std::int32_t>(Le32(b, 22)));
  EXPECT_EQ(Le16(b, 26), 1u) << "planes";
  p.bits = static_cast<int>(Le16(b, 28));
  EXPECT_EQ(Le32(b, 30), 0u) << "uncompressed";
  std::uint32_t colours = Le32(b, 46);
  // A colour count of 0 in the header means 2^bits entries, so an 8-bit file gets 256.
  if (colours == 0) colours = 1u << p.bits;
  EXPECT_LE(colours, 256u);
  // 14-byte file header plus 40-byte info header plus 4 bytes per palette entry: 256 colours put
  // the pixels at 1078.
  EXPECT_EQ(offset, 14 + 40 + 4 * colours) << "palette sits between header and pixels";
  for (std::uint32_t i = 0; i < colours; ++i)
    p.palette.push_back({b.at(54 + 4 * i + 2), b.at(54 + 4 * i + 1), b.at(54 + 4 * i)});
  // Each row is padded to a multiple of four bytes: a width of 150 gives a stride of 152.
  const std::size_t stride = (std::size_t(p.width) + 3) / 4 * 4;
  EXPECT_EQ(b.size(), offset + stride * std::size_t(std::abs(p.height)));
  // Leaves `index` empty for any layout it cannot read; callers assert that it is not empty before
  // using pixels.
  if (p.bits != 8 || p.width <= 0 || p.height <= 0 || b.size() != offset + stride * std::size_t(p.height))
    return p;
  p.index.resize(std::size_t(p.width * p.height));
  for (int y = 0; y < p.height; ++y)  // stored bottom-up
    for (int x = 0; x < p.width; ++x) {
      // Row y of the picture, counted from the top, is row height - 1 - y in the file.
      const std::uint8_t v = b[offset + std::size_t(p.height - 1 - y) * stride + std::size_t(x)];
      EXPECT_LT(v, colours) << "pixel refers past the palette";
      // Clamps after reporting, so a bad index cannot make palette.at throw in later checks.
      p.index[std::size_t(y * p.width + x)] = std::min<std::uint8_t>(v, static_cast<std::uint8_t>(colours - 1));
    }
  return p;
}

double Luma(const std::array<int, 3>& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

class PictureFile : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureFile, IsAn8BitBottomUpBitmapOf150By100WithRealContent) {
  const Picture p = ParseBmp(File("cg/" + GetParam() + ".bmp"));
  EXPECT_EQ(p.width, 150);
  EXPECT_EQ(p.height, 100) << "positive height: rows stored bottom-up";
  EXPECT_EQ(p.bits, 8);
  ASSERT_FALSE(p.index.empty());
  // A scene is a drawing, not a flat fill or a two-tone sketch.
  std::set<std::uint8_t> used(p.index.begin(), p.index.end());
  // Counts distinct palette indices actually used, not palette entries.
  EXPECT_GE(used.size(), 5u) << GetParam() << " looks empty";
}

// Pictures() runs when the tests are registered, so every picture in the game's list becomes its
// own test case.
INSTANTIATE_TEST_SUITE_P(Cg, PictureFile, ::testing::ValuesIn(Pictures()), [](const auto& info) { return info.param; });

// The years are drawn in white at (20, 85) and a line at (0, 0) on this
// picture: those places must stay dark for the text to be readable.
TEST(PictureContent, YearsPictureIsDarkWhereTheCounterIsDrawn) {
  const Picture p = ParseBmp(File("cg/kako7.bmp"));
  ASSERT_FALSE(p.index.empty());
  // Each area is the half-open box [x0, x1) × [y0, y1); the first starts at row 84, one above the
  // counter's drawing position.
  struct Area { int x0, y0, x1, y1; } areas[] = {{20, 84, 150, 100}, {0, 0, 60, 13}};
  for (const Area& a : areas)
    for (int y = a.y0; y < a.y1; ++y)
      for (int x = a.x0; x < a.x1; ++x) ASSERT_LT(Luma(p.Rgb(x, y)), 40.0) << x << "," << y;
}

// How far apart two pictures are: the share of pixels that changed and the
// mean change of brightness (0..255).
struct FrameChange {
  double changedShare, meanLumaChange;
};

// Assumes both pictures are 150 by 100 (15000 pixels), which
// IsAn8BitBottomUpBitmapOf150By100WithRealContent checks for each file.
FrameChange Compare(const std::string& from, const std::string& to) {
  const Picture a = ParseBmp(File("cg/" + from + ".bmp"));
  const Picture b = ParseBmp(File("cg/" + to + ".bmp"));
  std::size_t changed = 0;
  double luma = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 150; ++x) {
      // Compares colours rather than indices, so two palettes that hold the same colour count as
      // unchanged.
      changed += a.Rgb(x, y) != b.Rgb(x, y);
      luma += std::abs(Luma(a.Rgb(x, y)) - Luma(b.Rgb(x, y)));
    }
  // For example, 300 changed pixels give a share of 300 / 15000 = 0.02.
  return {double(changed) / 15000.0, luma / 15000.0};
}

// Frames shown in quick succession must change, but only in part: a frame
// identical to the last one freezes the animation, and one that changes
// everything at once reads as a cut rather than movement (a slow fade is
// fine: many pixels change, each only a little).
TEST(PictureContent, AnimationFramesMoveWithoutJumping) {
  // Consecutive names in each list are compared pairwise, so a list of seven frames makes six
  // comparisons.
  const std::vector<std::vector<std::string>> sequences = {
      {"orv0", "orv1", "orv2", "orv3", "orv3a", "orv3b", "orv3c"},
      {"battle1", "battle2"},
      {"battle3", "battle3a"},
      {"battle4", "battle5"},
      {"battle5a", "battle5b"},
      {"end2", "end3", "end4", "end5"},
      {"end6", "end6a", "end7"},
  };
  for (const auto& seq : sequences)
    for (std::size_t i = 1; i < seq.size(); ++i) {
      const FrameChange d = Compare(seq[i - 1], seq[i]);
      // More than 1% means more than 150 of the 15000 pixels differ.
      EXPECT_GT(d.changedShare, 0.01) << seq[i - 1] << " -> " << seq[i] << " does not move";
      EXPECT_LT(d.meanLumaChange, 45.0) << seq[i - 1] << " -> " << seq[i] << " is a cut, not a movement";
    }
}

// The measure above does tell unrelated pictures apart.
TEST(PictureContent, UnrelatedScenesCountAsCuts) {
  // The same threshold of 45 used above, applied from the other side.
  for (const auto& [a, b] : {std::pair{"kako1", "uni1"}, std::pair{"battle6", "end5"}, std::pair{"end1", "end8"}})
    EXPECT_GE(Compare(a, b).meanLumaChange, 45.0) << a << " -> " << b;
}

// ---------------------------------------------------------------- sound effects

struct WaveCase {
  // Expected format and the allowed range of duration for one effect.
  const char* name;
  int bits, channels, rate;
  double minSeconds, maxSeconds;
};

// Lets gtest print a case as its file name instead of raw bytes.
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name << ".wav"; }

class WaveFile : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveFile, IsPcmWithTheIntendedFormatLengthAndLevel) {
  const WaveCase& c = GetParam();
  const Bytes& b = File(std::string("dat/") + c.name + ".wav");
  // The smallest file that holds the canonical header: 12 bytes of RIFF header, 24 of fmt chunk, 8
  // of data-chunk header.
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(Tag(b, 0), "RIFF");
  // The RIFF size excludes the "RIFF" tag and the size field, hence 8 less than the file.
  EXPECT_EQ(Le32(b, 4), b.size() - 8) << "RIFF size";
  EXPECT_EQ(Tag(b, 8), "WAVE");
  EXPECT_EQ(Tag(b, 12), "fmt ");
  // A fmt chunk of 16 bytes is plain PCM with no extension, which is why the data chunk is
  // expected at 36.
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1u) << "PCM";
  const std::uint32_t channels = Le16(b, 22), rate = Le32(b, 24), byteRate = Le32(b, 28);
  const std::uint32_t align = Le16(b, 32), bits = Le16(b, 34);
  EXPECT_EQ(channels, std::uint32_t(c.channels));
  EXPECT_EQ(rate, std::uint32_t(c.rate));
  EXPECT_EQ(bits, std::uint32_t(c.bits));
  // Bytes per sample frame: 16-bit stereo gives 4, so at 44100 Hz the byte rate must be 176400.
  EXPECT_EQ(align, channels * bits / 8);
  EXPECT_EQ(byteRate, rate * align);
  EXPECT_EQ(Tag(b, 36), "data");
  const std::uint32_t size = Le32(b, 40);
  EXPECT_EQ(size % align, 0u) << "whole sample frames";
  // A data chunk of odd length is followed by one pad byte, as RIFF chunks are aligned to two
  // bytes.
  EXPECT_EQ(44 + size + (size & 1), b.size()) << "data chunk fills the file";

  // For example, 22050 data bytes of 8-bit mono at 11025 Hz give 2 seconds.
  const double seconds = double(size) / byteRate;
  EXPECT_GE(seconds, c.minSeconds);
  EXPECT_LE(seconds, c.maxSeconds);

  // Audible but not clipped: peak between a quarter and just under full scale.
  double peak = 0;
  // Steps one sample, not one frame, so both channels of a stereo file count toward the peak;
  // 8-bit samples are unsigned around 128, 16-bit ones signed.
  for (std::size_t i = 44; i + bits / 8 <= 44 + size; i += bits / 8) {
    const double s = bits == 8 ? (b[i] - 128) / 128.0
                               : static_cast<std::int16_t>(Le16(b, i)) / 32768.0;
    peak = std::max(peak, std::abs(s));
  }
  EXPECT_GT(peak, 0.25);
  EXPECT_LT(peak, 0.999);
}

// Between them the effects use every format the loader converts: 8 and
// 16 bits, mono and stereo, 11025, 22050 and 44100 Hz.
INSTANTIATE_TEST_SUITE_P(
    Dat, WaveFile,
    ::testing::Values(WaveCase{"1", 8, 1, 11025, 0.01, 0.08}, WaveCase{"2", 16, 1, 22050, 0.05, 0.3},
                      WaveCase{"3", 16, 2, 44100, 0.3, 1.2}, WaveCase{"4", 8, 2, 22050, 0.2, 1.0},
                      WaveCase{"katan", 16, 1, 11025, 0.1, 0.5}, WaveCase{"baku", 16, 2, 22050, 1.5, 2.5},
                      WaveCase{"baku2", 8, 1, 44100, 1.5, 2.5}, WaveCase{"kaminari", 16, 2, 11025, 1.5, 3.0}),
    [](const auto& info) { return std::string(info.param.name) + "_wav"; });

// ---------------------------------------------------------------- music

struct MidiSummary {
  // What ParseMidi gathers across all tracks; note counts include every channel.
  int tracks = 0;
  double seconds = 0;
  std::set<int> channelsWithNotes;
  std::set<int> channelsWithPrograms;
  int notesOn = 0, notesOff = 0;
};

// Seven value bits per byte, high bit set on every byte but the last; advances `at` past the
// value, so 0x81 0x00 yields 0x80.
std::uint32_t ReadVarLen(const Bytes& b, std::size_t& at, std::size_t end) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) throw std::runtime_error("variable-length value runs past the chunk");
    const std::uint8_t c = b[at++];
    v = (v << 7) | (c & 0x7F);
    if (!(c & 0x80)) return v;
  }
  throw std::runtime_error("variable-length value longer than four bytes");
}

// Walks the whole file: header, every chunk, every event; converts ticks to
// seconds through the tempo map of the first track.
MidiSummary ParseMidi(const Bytes& b) {
  MidiSummary s;
  // The header chunk of a standard MIDI file always declares a length of 6.
  if (Tag(b, 0) != "MThd" || Be32(b, 4) != 6) throw std::runtime_error("no MThd header");
  // Format, declared track count and ticks per quarter note, all 16-bit big-endian.
  const int format = (b[8] << 8) | b[9], declared = (b[10] << 8) | b[11], division = (b[12] << 8) | b[13];
  if (format != 1) throw std::runtime_error("not format 1");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos;  // tick, microseconds per quarter
  std::uint32_t lastTick = 0;
  std::size_t at = 14;
  while (at < b.size()) {
    if (Tag(b, at) != "MTrk") throw std::runtime_error("chunk is not MTrk");
    const std::size_t end = at + 8 + Be32(b, at + 4);
    if (end > b.size()) throw std::runtime_error("chunk length past end of file");
    std::size_t p = at + 8;
    std::uint32_t tick = 0;
    // Kept across events because a data byte where a status is expected reuses the previous status
    // (running status).
    std::uint8_t status = 0;
    bool ended = false;
    while (p < end) {
      if (ended) throw std::runtime_error("events after end of track");
      tick += ReadVarLen(b, p, end);
      // A status byte has its high bit set; without one, the byte is the first data byte and `p`
      // stays on it.
      if (b.at(p) & 0x80) status = b[p++];
      if (status == 0xFF) {
        const std::uint8_t type = b.at(p++);
        const std::uint32_t len = ReadVarLen(b, p, end);
        // A tempo event carries microseconds per quarter note in three big-endian bytes.
        if (type == 0x51) tempos.push_back({tick, (b.at(p) << 16) | (b.at(p + 1) << 8) | b.at(p + 2)});
        if (type == 0x2F) ended = true;
        p += len;
      } else {
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
        // messages read here carry two.
        const int kind = status & 0xF0, ch = status & 0x0F;
        if (kind == 0xC0) s.channelsWithPrograms.insert(ch);
        // A note-on with velocity 0 is a release, so it counts toward notesOff.
        if (kind == 0x90 && b.at(p + 1) > 0) ++s.notesOn, s.channelsWithNotes.insert(ch);
        else if (kind == 0x80 || kind == 0x90) ++s.notesOff;
        p += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      }
    }
    // A track must end with the end-of-track event exactly at its chunk's end.
    if (!ended || p != end) throw std::runtime_error("track not closed by end-of-track");
    // The piece lasts until the last event of its longest track.
    lastTick = std::max(lastTick, tick);
    ++s.tracks;
    at = end;
  }
  if (s.tracks != declared) throw std::runtime_error("declared track count differs");
  // Ticks to seconds.
  std::sort(tempos.begin(), tempos.end());
  // 500000 µs per quarter, 120 beats per minute, applies until the first tempo event.
  std::uint32_t prevTick = 0, micros = 500000;
  for (const auto& [t, m] : tempos) {
    // Tempo changes after the last event add no time.
    if (t > lastTick) break;
    // For example, 960 ticks at 500000 µs with 480 ticks per quarter add 1 second.
    s.seconds += double(t - prevTick) * micros / division / 1e6;
    prevTick = t;
    micros = m;
  }
  s.seconds += double(lastTick - prevTick) * micros / division / 1e6;
  return s;
}

struct MidiCase {
  const char* name;
  bool percussion;
};

void PrintTo(const MidiCase& c, std::ostream* os) { *os << c.name << ".mid"; }

class MidiFile : public ::testing::TestWithParam<MidiCase> {};

TEST_P(MidiFile, IsAFormat1PieceOfOneToThreeMinutes) {
  MidiSummary s;
  // Any parse error fails here; the checks below then never see a half-filled summary.
  ASSERT_NO_THROW(s = ParseMidi(File(std::string("dat/") + GetParam().name + ".mid")));
  EXPECT_GE(s.tracks, 4) << "tempo track plus melody, harmony and bass";
  EXPECT_GE(s.seconds, 60.0);
  EXPECT_LE(s.seconds, 180.0);
  EXPECT_EQ(s.notesOn, s.notesOff) << "every note is released";
  EXPECT_GE(s.notesOn, 300) << "a real piece, not a sketch";
  // Channel 9, counted from 0, is the General MIDI percussion channel: it must have notes exactly
  // when the case says so.
  EXPECT_EQ(s.channelsWithNotes.count(9) == 1, GetParam().percussion);
  // Every melodic channel with notes must set its instrument with a program change; the percussion
  // channel needs none.
  for (int ch : s.channelsWithNotes)
    if (ch != 9) {
      EXPECT_EQ(s.channelsWithPrograms.count(ch), 1u) << "channel " << ch << " has no program";
    }
}

// The second field marks which pieces must play drums on channel 9.
INSTANTIATE_TEST_SUITE_P(Dat, MidiFile,
                         ::testing::Values(MidiCase{"2", false}, MidiCase{"up", true}, MidiCase{"1", true},
                                           MidiCase{"white", true}, MidiCase{"light_e", true},
                                           MidiCase{"y", true}),
                         [](const auto& info) { return std::string(info.param.name) + "_mid"; });

}  // namespace
