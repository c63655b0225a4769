// Writing music as text: note names, chord symbols, melodic lines and drum
// grids, and the accompaniment figures the pieces are arranged from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "midi_file.h"

namespace mediagen {

constexpr std::uint32_t kTicksPerQuarter = 480;
constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
constexpr std::uint32_t kSixteenth = kTicksPerQuarter / 4;
constexpr std::uint32_t kBar = kTicksPerQuarter * 4;  // every piece is in 4/4
constexpr int kDrumChannel = 9;

// "C4" is 60 (middle C); "F#3", "Bb2" and so on.
int Pitch(std::string_view name);

// Chord tones of a symbol such as "Am", "G7", "Dmaj7", "Esus4", "Bb", "F#m7",
// as MIDI keys with the root in the given octave.
std::vector<int> ChordTones(std::string_view symbol, int octave);
// The same chord spread inside one octave starting at `floor` (for pads that
// should not jump between chords).
std::vector<int> CloseVoicing(std::string_view symbol, int floor);

// Plays a line written as space-separated "NOTE:LEN" tokens, LEN counted in
// `unit` ticks ("E5:3 D5:1 r:2" - r is a rest). Notes are played slightly
// shorter than written. Returns the tick after the last token.
std::uint32_t PlayLine(MidiTrack& track, int channel, std::uint32_t start, std::string_view line,
                       std::uint32_t unit, int velocity, int transpose = 0);

// One bar of one drum on a grid of steps: 'X' accent, 'x' normal, 'o' ghost,
// '.' silent. Each character lasts `step` ticks.
void DrumGrid(MidiTrack& track, std::uint32_t start, int key, std::string_view steps,
              std::uint32_t step);

// Accompaniment figures over one chord lasting `length` ticks.
void Pad(MidiTrack& track, int channel, std::uint32_t start, std::uint32_t length,
         const std::vector<int>& keys, int velocity);
// Cycles through `keys` in the order given by `pattern` (indices into keys,
// wrapping), one note every `step` ticks.
void Arpeggio(MidiTrack& track, int channel, std::uint32_t start, std::uint32_t length,
              const std::vector<int>& keys, const std::vector<int>& pattern, std::uint32_t step,
              int velocity);

// A track with its channel set up: program, volume, pan and reverb.
MidiTrack Instrument(const std::string& name, int channel, int program, int volume, int pan,
                     int reverb = 50);

// The conductor track: name, tempo and 4/4 metre.
MidiTrack Conductor(const std::string& title, double beatsPerMinute);

// Splits "Am F C G" into symbols.
std::vector<std::string> Symbols(std::string_view chords);

}  // namespace mediagen
