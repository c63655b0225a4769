// Reading Standard MIDI files far enough to check them and know how long they play.
#pragma once
#include <compare>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// An instrument a piece selects: bank and program as a General MIDI synthesiser
// reads them; the percussion channel's kits are in bank 128.
struct MidiPreset {
  int bank = 0;
  int program = 0;
  auto operator<=>(const MidiPreset&) const = default;
};

struct MidiFileInfo {
  int format = 0;
  int tracks = 0;
  std::uint64_t durationMs = 0;  // to the last event of the longest track
  // Every instrument the piece plays, without repeats, in order of bank and
  // program: its program changes, and the first instrument of the bank for a
  // channel that plays a note before it chooses one.
  std::vector<MidiPreset> presets;
};

struct MidiFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most tracks a piece may have: the synthesiser plays no more.
constexpr int kMaxMidiTracks = 127;

// Throws MidiFileError for anything that is not a well-formed Standard MIDI file,
// or that the synthesiser would take and play nothing of (SMPTE time, too many
// tracks).
MidiFileInfo ParseMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace platform
