// The game's music rendered offline for the web build: each generated piece
// through the desktop's FluidSynth engine, measured against its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "media.h"
#include "music_render.h"
#include "test_media.h"

using namespace platform;
using musicrender::kRenderRate;

namespace {

using Bytes = std::vector<std::uint8_t>;

bool HaveSoundFont() { return !FindSoundFont("", DefaultSoundFonts()).empty(); }

MidiPiece PieceOf(const Bytes& bytes) {
  MidiPiece piece;
  piece.bytes = bytes;
  piece.info = ParseMidiFile(bytes);
  return piece;
}

// The names of the pieces the media generator makes ("2", "up", ...).
std::vector<std::string> GameMusicNames() {
  std::vector<std::string> names;
  for (const mediagen::MediaFile& file : mediagen::GenerateMusic())
    names.push_back(std::filesystem::path(file.path).stem().string());
  return names;
}

MidiPiece GamePiece(const std::string& name) {
  for (const mediagen::MediaFile& file : mediagen::GenerateMusic())
    if (std::filesystem::path(file.path).stem() == name) return PieceOf(file.bytes);
  throw std::runtime_error("no piece named " + name);
}

std::uint64_t Ms(const std::vector<std::int16_t>& stereo) { return stereo.size() / 2 * 1000 / kRenderRate; }

// The time of the last sample louder than `level` (of full scale), in ms.
std::uint64_t LastHeardMs(const std::vector<std::int16_t>& stereo, double level) {
  const auto it = std::find_if(stereo.rbegin(), stereo.rend(),
                               [&](std::int16_t s) { return std::abs(s) > level * 32767; });
  return static_cast<std::uint64_t>(stereo.rend() - it) / 2 * 1000 / kRenderRate;
}

double Peak(std::vector<std::int16_t>::const_iterator from, std::vector<std::int16_t>::const_iterator to) {
  int peak = 0;
  for (auto it = from; it != to; ++it) peak = std::max(peak, std::abs(int{*it}));
  return peak / 32767.0;
}

// -60 dB: below it a piece's last notes and its reverberation are gone.
constexpr double kInaudible = 0.001;

// One piece of the game's music a test, rendered in SetUp.
class GameMusicRender : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI sound font is installed";
    piece_ = GamePiece(GetParam());
    stereo_ = musicrender::RenderPiece(piece_, musicrender::SoundFontFor(""));
  }
  MidiPiece piece_;
  std::vector<std::int16_t> stereo_;
};

TEST_P(GameMusicRender, LastsAsItsFileSaysAndEndsDiedAway) {
  // The render runs on after the last event until FluidSynth's player has let the
  // last released voice go (2 to 9 s with FluidR3 Mono, the voices far below
  // hearing for most of it), then a second for the reverberation. The last sound
  // that can be heard comes within 3 s of the last event: the releases of the
  // last notes. A player that kept time wrongly would be heard late, or end early.
  constexpr std::uint64_t kTailMs = 1000, kLongestWaitMs = 12000, kLongestReleaseMs = 3000;
  const std::uint64_t pieceMs = piece_.info.durationMs;
  EXPECT_GE(Ms(stereo_), pieceMs + kTailMs);
  EXPECT_LE(Ms(stereo_), pieceMs + kTailMs + kLongestWaitMs);
  EXPECT_LE(LastHeardMs(stereo_, kInaudible), pieceMs + kLongestReleaseMs);
  // Nothing cut off while still sounding: the last tenth of a second is silent.
  const std::size_t last = 2 * kRenderRate / 10;
  ASSERT_GT(stereo_.size(), last);
  EXPECT_LT(Peak(stereo_.end() - static_cast<std::ptrdiff_t>(last), stereo_.end()), kInaudible);
}

TEST_P(GameMusicRender, IsHeardAndHardlyEverClips) {
  // The quietest of the game's pieces peaks near -18 dB at the desktop's gain;
  // under -26 dB a piece has lost its instruments or its level. A gain that
  // overdrives the synthesiser shows as runs of full-scale samples: at most one
  // sample in 10,000 may reach it.
  constexpr double kQuietestPeak = 0.05;
  constexpr double kClippedShare = 1e-4;
  EXPECT_GT(Peak(stereo_.begin(), stereo_.end()), kQuietestPeak);
  const auto clipped =
      std::count_if(stereo_.begin(), stereo_.end(), [](std::int16_t s) { return s >= 32767 || s <= -32767; });
  EXPECT_LE(static_cast<double>(clipped), kClippedShare * static_cast<double>(stereo_.size()));
}

INSTANTIATE_TEST_SUITE_P(Pieces, GameMusicRender, ::testing::ValuesIn(GameMusicNames()),
                         [](const auto& info) { return info.param; });

TEST(MusicRender, RenderingAgainGivesTheSameFileToTheByte) {
  // A fresh synthesiser each time; its reverberation and chorus run on this
  // thread and the samples are rounded without dither, so nothing may differ.
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI sound font is installed";
  const MidiPiece piece = GamePiece("up");  // the shortest
  const std::string font = musicrender::SoundFontFor("");
  const std::vector<std::uint8_t> first = musicrender::StereoWave(musicrender::RenderPiece(piece, font));
  const std::vector<std::uint8_t> second = musicrender::StereoWave(musicrender::RenderPiece(piece, font));
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

TEST(MusicRenderErrors, WhatCannotBeRenderedIsRefusedWithItsReason) {
  const std::string dir = testmedia::MakeTempDir("orvan-render");
  testmedia::WriteFile(dir + "/text.mid", {'h', 'e', 'l', 'l', 'o'});
  const MidiPiece piece = PieceOf(testmedia::Midi(500));
  struct Case {
    const char* what;
    std::function<void()> attempt;
    std::string said;  // a part of the message
    bool needsFont;
  };
  const Case cases[] = {
      {"no sound font installed", [] { musicrender::SoundFontFor("", {}); }, "--soundfont", false},
      {"a missing piece", [&] { musicrender::ReadPiece(dir + "/none.mid"); }, dir + "/none.mid", false},
      {"a piece that is no MIDI file", [&] { musicrender::ReadPiece(dir + "/text.mid"); }, "not a valid MIDI", false},
      {"a missing sound font", [&] { musicrender::RenderPiece(piece, dir + "/none.sf2"); }, dir + "/none.sf2", false},
      // An organ note never released: FluidSynth's player would never end.
      {"a note that never ends",
       [] {
         const Bytes held{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 11,
                          0x00, 0xC0, 19, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00};
         musicrender::RenderPiece(PieceOf(held), musicrender::SoundFontFor(""));
       },
       "never released", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsFont && !HaveSoundFont()) continue;
    try {
      c.attempt();
      ADD_FAILURE() << "not refused";
    } catch (const musicrender::RenderError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
