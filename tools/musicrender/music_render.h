// The game's music rendered ahead of time, for players that cannot run
// FluidSynth (the browser): each piece played once through the desktop's own
// engine, its settings and its sound font, and kept as 16-bit stereo PCM.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sdl/fluid_sequencer.h"
#include "platform/sequencer.h"

namespace musicrender {

// What the desktop plays at when the sound card leaves the choice to it.
constexpr int kRenderRate = 44100;

struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The sound font the desktop would load: `chosen` when given (--soundfont, or
// ORVAN_SOUNDFONT), otherwise the first installed of `candidates`. Throws
// RenderError when there is none.
std::string SoundFontFor(const std::string& chosen,
                         const std::vector<std::string>& candidates = platform::DefaultSoundFonts());

// The piece at `path`, read and checked as the desktop's sequencer reads it.
// Throws RenderError naming the file and why.
platform::MidiPiece ReadPiece(const std::string& path);

// `piece` played once from its first tick, as the desktop hears it: interleaved
// stereo at kRenderRate, until the piece has ended, its last notes have died
// and the reverberation has rung for the second that the desktop renders after
// them. Throws RenderError when the sound font does not load or the piece does not play.
std::vector<std::int16_t> RenderPiece(const platform::MidiPiece& piece, const std::string& soundFont);

// A 16-bit stereo WAVE file at kRenderRate holding `stereo`.
std::vector<std::uint8_t> StereoWave(const std::vector<std::int16_t>& stereo);

}  // namespace musicrender
