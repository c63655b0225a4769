/*
 * Turns text music into MIDI events on MidiTrack objects. Note names go through PitchClass and
 * Pitch, chord symbols through ChordTones and the Intervals table, and CloseVoicing, Pad and
 * Arpeggio turn the resulting key lists into accompaniment, while PlayLine and DrumGrid read
 * melody and drum strings. Each writer takes a start tick. PlayLine returns where it stopped so
 * lines can be chained, and malformed text throws std::invalid_argument.
 */
#include "score.h"

#include <stdexcept>

namespace mediagen {

namespace {

int PitchClass(std::string_view name, std::size_t& pos) {
  static constexpr int kNatural[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.empty() || name[0] < 'A' || name[0] > 'G')
    throw std::invalid_argument("bad note name: " + std::string(name));
  int pc = kNatural[name[0] - 'A'];
  pos = 1;
  // Each '#' or 'b' shifts the note by a semitone, and pos stops on the first other character,
  // where the octave or quality begins. "Bb" gives 10 with pos 2, and "Cb" wraps from -1 to 11.
  while (pos < name.size() && (name[pos] == '#' || name[pos] == 'b')) {
    pc += name[pos] == '#' ? 1 : -1;
    ++pos;
  }
  return (pc + 12) % 12;
}

// Intervals above the root for each chord quality we write.
std::vector<int> Intervals(std::string_view quality) {
  if (quality.empty()) return {0, 4, 7};
  if (quality == "m") return {0, 3, 7};
  if (quality == "7") return {0, 4, 7, 10};
  if (quality == "m7") return {0, 3, 7, 10};
  if (quality == "maj7") return {0, 4, 7, 11};
  if (quality == "sus4") return {0, 5, 7};
  if (quality == "sus2") return {0, 2, 7};
  if (quality == "add9") return {0, 4, 7, 14};
  if (quality == "dim") return {0, 3, 6};
  throw std::invalid_argument("unknown chord quality: " + std::string(quality));
}

}  // namespace

int Pitch(std::string_view name) {
  std::size_t pos = 0;
  PitchClass(name, pos);  // validates the letter and finds where the octave starts
  if (pos >= name.size()) throw std::invalid_argument("note without octave: " + std::string(name));
  static constexpr int kNatural[] = {9, 11, 0, 2, 4, 5, 7};
  // Accidentals are not wrapped here, so the octave stays that of the written letter: "Cb4" is 60
  // - 1 = 59 and "F#3" is 48 + 6 = 54.
  int key = kNatural[name[0] - 'A'];
  for (std::size_t i = 1; i < pos; ++i) key += name[i] == '#' ? 1 : -1;  // Cb4 is B3
  return (std::stoi(std::string(name.substr(pos))) + 1) * 12 + key;
}

std::vector<int> ChordTones(std::string_view symbol, int octave) {
  std::size_t pos = 0;
  // "Am" in octave 3 gives root 48 + 9 = 57 and keys 57, 60, 64.
  const int root = (octave + 1) * 12 + PitchClass(symbol, pos);
  std::vector<int> keys;
  for (int i : Intervals(symbol.substr(pos))) keys.push_back(root + i);
  return keys;
}

std::vector<int> CloseVoicing(std::string_view symbol, int floor) {
  std::vector<int> keys;
  for (int k : ChordTones(symbol, 4)) {
    // The double modulo folds negative differences into 0..11, putting every tone in
    // floor..floor+11 while keeping chord order. "G7" with floor 60 becomes 67, 71, 62, 65.
    int v = floor + ((k - floor) % 12 + 12) % 12;
    keys.push_back(v);
  }
  return keys;
}

std::uint32_t PlayLine(MidiTrack& track, int channel, std::uint32_t start, std::string_view line,
                       std::uint32_t unit, int velocity, int transpose) {
  std::uint32_t now = start;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::size_t j = line.find(' ', i);
    if (j == std::string_view::npos) j = line.size();
    const std::string_view token = line.substr(i, j - i);
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) throw std::invalid_argument("token without length: " + std::string(token));
    const auto units = static_cast<std::uint32_t>(std::stoul(std::string(token.substr(colon + 1))));
    const std::string_view note = token.substr(0, colon);
    const std::uint32_t length = units * unit;
    // Rests only advance time. With unit 240, a one-unit note sounds 240 - 30 = 210 ticks and a
    // four-unit note 960 - 40 = 920. Velocity rises by 2 per unit, up to 8.
    if (note != "r") {
      // Phrase endings (long notes) are held almost fully; short notes are detached a little.
      const std::uint32_t sounding = length - std::min<std::uint32_t>(length / 8, 40);
      // Longer notes lean in a little harder.
      track.Note(now, sounding, channel, Pitch(note) + transpose, velocity + static_cast<int>(std::min(units, 4u)) * 2);
    }
    now += length;
    i = j;
  }
  return now;
}

void DrumGrid(MidiTrack& track, std::uint32_t start, int key, std::string_view steps,
              std::uint32_t step) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    int velocity = 0;
    switch (steps[i]) {
      case 'X': velocity = 112; break;
      case 'x': velocity = 88; break;
      case 'o': velocity = 56; break;
      default: continue;
    }
    // Other characters, '.' included, only take up their step. Each hit lasts about half a step,
    // for example 61 ticks on a 120-tick grid.
    track.Note(start + static_cast<std::uint32_t>(i) * step, step / 2 + 1, kDrumChannel, key, velocity);
  }
}

void Pad(MidiTrack& track, int channel, std::uint32_t start, std::uint32_t length,
         const std::vector<int>& keys, int velocity) {
  // All keys start together and end 10 ticks early, leaving a gap before the next chord's pad.
  for (int k : keys) track.Note(start, length - 10, channel, k, velocity);
}

void Arpeggio(MidiTrack& track, int channel, std::uint32_t start, std::uint32_t length,
              const std::vector<int>& keys, const std::vector<int>& pattern, std::uint32_t step,
              int velocity) {
  std::size_t n = 0;
  for (std::uint32_t t = start; t < start + length; t += step, ++n) {
    const int idx = pattern[n % pattern.size()];
    // keys and pattern must be non-empty, since their sizes are used as divisors. With keys 57,
    // 60, 64, index 4 plays keys[1] + 12 = 72.
    const int size = static_cast<int>(keys.size());
    // Indices past the chord climb into the next octave.
    const int key = keys[static_cast<std::size_t>(idx % size)] + 12 * (idx / size);
    // The first note of each beat carries a little more weight.
    const int accent = (t - start) % kTicksPerQuarter == 0 ? 8 : 0;
    // Each note is a sixth shorter than its step, 200 ticks for a 240-tick eighth.
    track.Note(t, step - step / 6, channel, key, velocity + accent);
  }
}

MidiTrack Instrument(const std::string& name, int channel, int program, int volume, int pan,
                     int reverb) {
  MidiTrack t(name);
  // Drum channel 9 gets no program change. 7, 10 and 91 are the standard MIDI controllers for
  // channel volume, pan and reverb send.
  if (channel != kDrumChannel) t.Program(0, channel, program);
  t.Control(0, channel, 7, volume);
  t.Control(0, channel, 10, pan);
  t.Control(0, channel, 91, reverb);
  return t;
}

MidiTrack Conductor(const std::string& title, double beatsPerMinute) {
  MidiTrack t(title);
  // 4 and 2 mean 4/4 in the MIDI time-signature encoding, where the denominator is given as a
  // power of two.
  t.TimeSignature(0, 4, 2);
  t.Tempo(0, beatsPerMinute);
  return t;
}

std::vector<std::string> Symbols(std::string_view chords) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < chords.size()) {
    while (i < chords.size() && chords[i] == ' ') ++i;
    std::size_t j = i;
    while (j < chords.size() && chords[j] != ' ') ++j;
    if (j > i) out.emplace_back(chords.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace mediagen
