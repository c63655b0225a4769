#include "music_render.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "platform/sdl/fluid_engine.h"
#include "platform/wave_file.h"

namespace musicrender {

namespace {

// As wavemix render: far past any piece of the game, and a bound on memory
// (about 210 MB of samples) for a file that claims to play for days.
constexpr std::uint64_t kLongestPieceMs = 20 * 60 * 1000;
// FluidSynth's player ends only once every voice has died away: 2 to 9 s after
// the last event in the game's pieces, as their long releases fade below what
// it keeps. A note that is never released would sound for ever (on the desktop,
// until the piece is stopped); a render still sounding this long after the last
// event is refused rather than cut off.
constexpr std::uint64_t kLongestTailMs = 60 * 1000;

constexpr int kChunkFrames = platform::FluidEngine::kChunkFrames;

std::int16_t ToPcm16(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

std::string SoundFontFor(const std::string& chosen, const std::vector<std::string>& candidates) {
  const std::string path = platform::FindSoundFont(chosen, candidates);
  if (path.empty())
    throw RenderError("no General MIDI sound font is installed (install fluidr3mono-gm-soundfont, "
                      "or name one with --soundfont or ORVAN_SOUNDFONT)");
  return path;
}

platform::MidiPiece ReadPiece(const std::string& path) {
  platform::MidiPiece piece;
  std::string why;
  if (const std::uint32_t code = platform::ReadMidiPiece(path, piece, &why); code != platform::kSeqOk)
    throw RenderError(path + ": " + platform::SequencerErrorText(code) + " (" + why + ")");
  if (piece.info.durationMs > kLongestPieceMs)
    throw RenderError(path + ": plays for " + std::to_string(piece.info.durationMs / 1000) +
                      " s, longer than the 20 minutes a render may take");
  return piece;
}

std::vector<std::int16_t> RenderPiece(const platform::MidiPiece& piece, const std::string& soundFont) {
  platform::FluidEngine engine(kRenderRate);
  if (!engine.LoadFont(soundFont)) throw RenderError("cannot load the sound font " + soundFont);
  engine.Open(std::make_shared<const platform::MidiPiece>(piece));
  engine.Play();
  if (!engine.Rendering()) throw RenderError("FluidSynth cannot play the piece");

  const std::uint64_t longest = (piece.info.durationMs + kLongestTailMs) * kRenderRate / 1000;
  std::vector<float> chunk(2 * kChunkFrames);
  std::vector<std::int16_t> stereo;
  stereo.reserve(2 * static_cast<std::size_t>((piece.info.durationMs + 10000) * kRenderRate / 1000));
  for (std::uint64_t frames = 0; engine.Rendering(); frames += kChunkFrames) {
    if (frames >= longest)
      throw RenderError("the piece still sounds " + std::to_string(kLongestTailMs / 1000) +
                        " s after its last event (a note that is never released?)");
    engine.Render(chunk.data(), kChunkFrames);
    std::transform(chunk.begin(), chunk.end(), std::back_inserter(stereo), ToPcm16);
  }
  return stereo;
}

std::vector<std::uint8_t> StereoWave(const std::vector<std::int16_t>& stereo) {
  std::vector<std::uint8_t> data;
  data.reserve(2 * stereo.size());
  for (std::int16_t s : stereo) {
    const auto u = static_cast<std::uint16_t>(s);
    data.push_back(static_cast<std::uint8_t>(u));
    data.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return platform::EncodeWave(platform::PcmFormatOf(2, kRenderRate, 16), data);
}

}  // namespace musicrender
