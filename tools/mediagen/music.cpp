// The six pieces of music, composed for a General MIDI player. Each piece is
// a conductor track plus one track per instrument, built from chord
// progressions, melodic lines and drum grids written out below.
#include <functional>
#include <string>

#include "media.h"
#include "score.h"

namespace mediagen {

namespace {

// GM programs used below.
enum Program {
  // Values are zero-based General MIDI program numbers, and Instrument receives one per track.
  kPiano = 0, kCelesta = 8, kGlockenspiel = 9, kHarpsichord = 6, kOverdrive = 29,
  kFingerBass = 33, kPickBass = 34, kSynthBass = 38, kAcousticBass = 32, kContrabass = 43,
  kHarp = 46, kTimpani = 47, kStrings = 48, kSlowStrings = 49, kSynthStrings = 50,
  kChoir = 52, kTrumpet = 56, kBrass = 61, kSynthBrass = 62, kOboe = 68, kFlute = 73,
  kSawLead = 81, kWarmPad = 89, kHaloPad = 94,
};
// GM drum keys.
enum Drum {
  // Percussion keys, played as notes on kDrumChannel through Note and DrumGrid.
  kKick = 36, kSideStick = 37, kSnare = 38, kClap = 39, kLowTom = 45, kClosedHat = 42,
  kMidTom = 47, kOpenHat = 46, kHighTom = 50, kCrash = 49, kRide = 51, kWoodBlock = 76,
};

using ChordFigure = std::function<void(const std::string& chord, std::uint32_t at, std::uint32_t length)>;

// Calls `figure` for each chord of the progression, `slot` ticks apart.
std::uint32_t EachChord(std::uint32_t start, std::string_view chords, std::uint32_t slot,
                        const ChordFigure& figure) {
  // Each chord gets a slot of `slot` ticks in turn, and the tick after the last slot is returned
  // so a caller can chain sections. Four chords at kBar return start + 4 * kBar, and an empty
  // progression returns start.
  std::uint32_t t = start;
  for (const std::string& c : Symbols(chords)) {
    figure(c, t, slot);
    t += slot;
  }
  return t;
}

// A root-and-fifth bass on the beats given by `pattern` (one char per eighth:
// 'R' root, 'F' fifth, 'O' octave, '.' rest).
void BassFigure(MidiTrack& track, int channel, const std::string& chord, std::uint32_t at,
                std::uint32_t length, std::string_view pattern, int octave, int velocity) {
  // tones[0] serves as the root. The fifth and the octave are taken as 7 and 12 semitones above
  // it.
  const std::vector<int> tones = ChordTones(chord, octave);
  for (std::uint32_t t = 0; t < length; t += kEighth) {
    // The pattern is read per eighth and wraps, so a pattern shorter than the chord repeats inside
    // it.
    const char p = pattern[(t / kEighth) % pattern.size()];
    int key = 0;
    // Any other character, '.' or '-', starts nothing. A '-' only lengthens the note before it.
    if (p == 'R') key = tones[0];
    else if (p == 'F') key = tones[0] + 7;
    else if (p == 'O') key = tones[0] + 12;
    else continue;
    // A note is held over the '-' eighths after it, but never past the chord. With "R---F-R-" the
    // root lasts four eighths, the fifth two and the second root two.
    std::uint32_t hold = kEighth;
    while (t + hold < length && pattern[((t + hold) / kEighth) % pattern.size()] == '-') hold += kEighth;
    // Each hold is cut by 20 ticks to leave a gap before the next note, and notes on quarter-beat
    // positions get 6 more velocity.
    track.Note(at + t, hold - 20, channel, key, velocity + (t % kTicksPerQuarter == 0 ? 6 : 0));
  }
}

// Extending every track to the piece's last tick, the conductor included, makes all end-of-track
// events fall together.
std::vector<std::uint8_t> Finish(std::vector<MidiTrack>& tracks, std::uint32_t end) {
  for (MidiTrack& t : tracks) t.ExtendTo(end);
  return EncodeMidiFile(kTicksPerQuarter, tracks);
}

// --- 2.mid: the prologue. A minor, slow; an oboe remembers over harp and strings.
std::vector<std::uint8_t> Prologue() {
  std::vector<MidiTrack> tracks;
  // The conductor is pushed first so that it becomes the file's first track.
  tracks.push_back(Conductor("Prologue", 72));
  MidiTrack oboe = Instrument("Oboe", 0, kOboe, 100, 70, 60);
  MidiTrack strings = Instrument("Strings", 1, kSlowStrings, 78, 40, 80);
  MidiTrack harp = Instrument("Harp", 2, kHarp, 88, 84, 60);
  MidiTrack bass = Instrument("Contrabass", 3, kContrabass, 90, 64, 50);

  // Progressions are chord symbols, one per bar, because EachChord is given kBar.
  const std::string intro = "Am F Am E", partA = "Am F C G Am F Dm E",
                    partB = "F G Em Am Dm G C E7", outro = "Am F Dm Am";
  // Melodies are pitch:length tokens with r for rests, handed to PlayLine with kEighth as the
  // step.
  const std::string themeA =
      "E5:3 D5:1 C5:2 B4:2 A4:4 C5:2 A4:2 G4:3 A4:1 C5:2 E5:2 D5:6 r:2 "
      "E5:3 F5:1 E5:2 D5:2 C5:4 A4:2 C5:2 D5:2 F5:2 E5:2 D5:2 B4:4 G#4:2 r:2";
  const std::string themeB =
      "A5:3 G5:1 F5:2 E5:2 D5:3 E5:1 F5:2 D5:2 E5:3 D5:1 B4:2 G4:2 A4:6 r:2 "
      "F5:3 E5:1 D5:2 A4:2 B4:3 C5:1 D5:2 G5:2 E5:3 D5:1 C5:2 E5:2 B4:4 D5:2 G#4:2";

  std::uint32_t t = 0;
  // Reads t when called, not when made, and returns the end tick, which each caller stores back
  // into t. A melody meant to start with a section must therefore be placed before that
  // assignment.
  auto accompany = [&](const std::string& chords, int harpVelocity, int padVelocity) {
    return EachChord(t, chords, kBar, [&](const std::string& c, std::uint32_t at, std::uint32_t len) {
      Arpeggio(harp, 2, at, len, ChordTones(c, 3), {0, 1, 2, 3, 4, 2, 1, 2}, kEighth, harpVelocity);
      Pad(strings, 1, at, len, CloseVoicing(c, 55), padVelocity);
      BassFigure(bass, 3, c, at, len, "R-------", 2, 80);
    });
  };
  t = accompany(intro, 58, 42);
  // Placed at the t reached after the intro, which is the same tick the next accompany call starts
  // from.
  PlayLine(oboe, 0, t, themeA, kEighth, 80);
  t = accompany(partA, 62, 50);
  PlayLine(oboe, 0, t, themeB, kEighth, 86);
  t = accompany(partB, 66, 58);
  // The theme returns an octave higher on the strings, the oboe answering below.
  PlayLine(strings, 1, t, themeA, kEighth, 78, 12);
  // The oboe's answer waits until four bars into the section.
  PlayLine(oboe, 0, t + 4 * kBar, "A4:8 F4:8 D4:8 E4:8", kEighth, 64);
  t = accompany(partA, 60, 46);
  PlayLine(oboe, 0, t, "E5:3 D5:1 C5:2 B4:2 A4:8 F4:4 D4:4 A4:12 r:4", kEighth, 70);
  t = accompany(outro, 50, 36);
  // A two-bar closing chord on A after the outro; t moves past it so that Finish ends the piece
  // there.
  harp.Note(t, kBar * 2, 2, Pitch("A2"), 60);
  strings.Note(t, kBar * 2, 1, Pitch("A3"), 40);
  strings.Note(t, kBar * 2, 1, Pitch("E4"), 36);
  bass.Note(t, kBar * 2, 3, Pitch("A1"), 70);
  t += kBar * 2;

  // Track order in the file follows this list after the conductor, and the moved-from locals are
  // not used again.
  for (MidiTrack* m : {&oboe, &strings, &harp, &bass}) tracks.push_back(std::move(*m));
  return Finish(tracks, t);
}

// --- up.mid: the years rushing by. Driving D minor, a ticking clock from the first beat.
std::vector<std::uint8_t> YearsRushing() {
  std::vector<MidiTrack> tracks;
  tracks.push_back(Conductor("Years", 152));
  MidiTrack lead = Instrument("Lead", 0, kSawLead, 88, 64, 40);
  MidiTrack arp = Instrument("Harpsichord", 1, kHarpsichord, 84, 40, 40);
  MidiTrack bass = Instrument("Synth bass", 2, kSynthBass, 96, 64, 20);
  MidiTrack pad = Instrument("Synth strings", 3, kSynthStrings, 70, 90, 70);
  MidiTrack drums = Instrument("Drums", kDrumChannel, 0, 100, 64, 30);

  const std::string loopA = "Dm Bb C A", loopB = "Dm F G A7";
  const std::string hook = "D5:2 E5:2 F5:2 A5:2 G5:3 F5:1 E5:2 C5:2 F5:2 E5:2 D5:2 C5:2 C#5:6 A4:2";
  const std::string answer = "F5:2 G5:2 A5:2 D6:2 C6:3 Bb5:1 A5:2 F5:2 G5:2 A5:2 Bb5:2 G5:2 A5:8";

  std::uint32_t t = 0;
  // transpose shifts every pitched part by that many semitones, and full adds the pad, the snare
  // and denser hats. melody plays `line` twice, the second time four bars after the first and a
  // little louder.
  auto section = [&](const std::string& chords, int transpose, bool full, bool melody, const std::string& line) {
    const std::uint32_t start = t;
    // t is advanced here, before the melody below, which uses the saved start instead.
    t = EachChord(t, chords, kBar, [&](const std::string& c, std::uint32_t at, std::uint32_t len) {
      std::vector<int> keys = ChordTones(c, 4);
      for (int& k : keys) k += transpose;
      Arpeggio(arp, 1, at, len, keys, {0, 1, 2, 1, 3, 1, 2, 1}, kSixteenth, 60);
      std::vector<int> root = ChordTones(c, 2);
      for (int& k : root) k += transpose;
      // Eighth-note bass on the root that jumps an octave on every fourth eighth, so eighths 3 and
      // 7 of each group of eight go up.
      for (std::uint32_t e = 0; e < len; e += kEighth)
        bass.Note(at + e, kEighth - 30, 2, root[0] + ((e / kEighth) % 4 == 3 ? 12 : 0), 84);
      if (full) {
        std::vector<int> v = CloseVoicing(c, 57);
        for (int& k : v) k += transpose;
        Pad(pad, 3, at, len, v, 56);
      }
      DrumGrid(drums, at, kWoodBlock, "x...o...x...o...", kSixteenth);  // the clock
      DrumGrid(drums, at, kClosedHat, full ? "xoxoxoxoxoxoxoxo" : "x.x.x.x.x.x.x.x.", kSixteenth);
      // Drum grids ignore transpose, so raised sections keep the same rhythm.
      DrumGrid(drums, at, kKick, "X.....x.X.......", kSixteenth);
      if (full) DrumGrid(drums, at, kSnare, "....X.......X..o", kSixteenth);
    });
    if (melody) {
      PlayLine(lead, 0, start, line, kEighth, 84, transpose);
      PlayLine(lead, 0, start + 4 * kBar, line, kEighth, 88, transpose);
    }
    // A crash marks the first beat of every section.
    drums.Note(start, kEighth, kDrumChannel, kCrash, 100);
  };
  // The opening runs eight bars of loopA with no pad, no snare and no melody.
  section(loopA + " " + loopA, 0, false, false, "");
  section(loopA + " " + loopA, 0, true, true, hook);
  section(loopB + " " + loopB, 0, true, true, answer);
  section(loopA + " " + loopA, 2, true, true, hook);          // a tone higher
  section(loopB + " " + loopB, 2, true, true, answer);
  section("Dm Bb C A", 0, false, false, "");                 // breath
  section(loopA + " " + loopA, 0, true, true, hook);
  // A one-bar final hit on D after the last section, after which t moves past it.
  lead.Note(t, kBar, 0, Pitch("D5"), 90);
  bass.Note(t, kBar, 2, Pitch("D2"), 90);
  drums.Note(t, kEighth, kDrumChannel, kCrash, 110);
  drums.Note(t, kEighth, kDrumChannel, kKick, 110);
  t += kBar;

  for (MidiTrack* m : {&lead, &arp, &bass, &pad, &drums}) tracks.push_back(std::move(*m));
  return Finish(tracks, t);
}

// --- 1.mid: the end of the universe. Slow D major-seventh colours, a choir,
// a celesta alone in the dark and a low drone.
std::vector<std::uint8_t> EndOfUniverse() {
  std::vector<MidiTrack> tracks;
  tracks.push_back(Conductor("The last stars", 56));
  MidiTrack celesta = Instrument("Celesta", 0, kCelesta, 110, 76, 100);
  MidiTrack pad = Instrument("Pad", 1, kWarmPad, 104, 50, 110);
  MidiTrack choir = Instrument("Choir", 2, kChoir, 96, 80, 110);
  MidiTrack drone = Instrument("Drone", 3, kContrabass, 84, 64, 80);
  MidiTrack glass = Instrument("Glockenspiel", 4, kGlockenspiel, 60, 30, 120);
  MidiTrack drums = Instrument("Cymbal and timpani", kDrumChannel, 0, 70, 64, 100);
  MidiTrack timpani = Instrument("Timpani", 5, kTimpani, 80, 64, 90);

  const std::string progression = "Dmaj7 Em7 Gmaj7 Asus4 Bm7 Gmaj7 Em7 A";
  const std::string lineA = "F#5:4 A5:4 E5:6 D5:2 D5:4 B4:4 A4:8 B4:4 D5:4 F#5:4 E5:4 D5:8 C#5:4 E5:4";
  const std::string lineB = "A5:6 G5:2 F#5:4 E5:4 D5:8 B4:8 G5:6 F#5:2 E5:4 D5:4 E5:12 r:4";

  std::uint32_t t = 0;
  // Four passes through the same progression that add layers as they go: the choir from round 1
  // and the glockenspiel from round 2, with pad and choir velocities rising each round.
  for (int round = 0; round < 4; ++round) {
    const std::uint32_t start = t;
    t = EachChord(t, progression, kBar, [&](const std::string& c, std::uint32_t at, std::uint32_t len) {
      Pad(pad, 1, at, len, CloseVoicing(c, 57), 50 + round * 4);
      if (round >= 1) Pad(choir, 2, at, len, CloseVoicing(c, 62), 40 + round * 5);
      // The drone plays each chord's first tone from ChordTones with octave argument 1, cut 10
      // ticks short.
      drone.Note(at, len - 10, 3, ChordTones(c, 1)[0], 70);
      // The glockenspiel enters a quarter into each bar and arpeggiates for two quarters, high at
      // octave argument 6.
      if (round >= 2) Arpeggio(glass, 4, at + kTicksPerQuarter, kTicksPerQuarter * 2, ChordTones(c, 6), {0, 2, 1, 3}, kEighth, 40);
    });
    // The celesta plays in rounds 1 and 3, and the choir takes lineA in round 2, transposed by
    // -12.
    if (round == 1 || round == 3) PlayLine(celesta, 0, start, lineA + " " + lineB, kEighth, 88);
    if (round == 2) PlayLine(choir, 2, start, lineA, kEighth, 56, -12);
    // A crash and a timpani stroke mark each round's start, louder each time: the crash goes 40,
    // 50, 60, 70.
    drums.Note(start, kBar * 2, kDrumChannel, kCrash, 40 + round * 10);
    timpani.Note(start, kTicksPerQuarter * 3, 5, Pitch("D2"), 60 + round * 8);
  }
  // A two-bar held ending on D, after which t moves past it.
  celesta.Note(t, kBar * 2, 0, Pitch("D6"), 60);
  pad.Note(t, kBar * 2, 1, Pitch("D4"), 44);
  pad.Note(t, kBar * 2, 1, Pitch("A4"), 40);
  drone.Note(t, kBar * 2, 3, Pitch("D1"), 60);
  t += kBar * 2;

  for (MidiTrack* m : {&celesta, &pad, &choir, &drone, &glass, &drums, &timpani})
    tracks.push_back(std::move(*m));
  return Finish(tracks, t);
}

// --- white.mid: the dive. E minor, driving string ostinato, brass theme, timpani.
std::vector<std::uint8_t> TheDive() {
  std::vector<MidiTrack> tracks;
  tracks.push_back(Conductor("The dive", 132));
  MidiTrack brass = Instrument("Brass", 0, kBrass, 96, 70, 60);
  MidiTrack strings = Instrument("Strings", 1, kStrings, 88, 44, 60);
  MidiTrack bass = Instrument("Bass", 2, kFingerBass, 96, 64, 30);
  MidiTrack timpani = Instrument("Timpani", 3, kTimpani, 90, 64, 60);
  MidiTrack trumpet = Instrument("Trumpet", 4, kTrumpet, 84, 84, 60);
  MidiTrack drums = Instrument("Drums", kDrumChannel, 0, 96, 64, 40);

  const std::string partA = "Em C D B7 Em C D B7", partB = "Em Am C B Em Am C B7",
                    bridge = "C D Em Em Am B C B";
  const std::string theme =
      "E5:6 B4:2 E5:2 F#5:2 G5:4 F#5:3 E5:1 D5:2 C5:2 B4:8 "
      "E5:6 B4:2 E5:2 F#5:2 G5:4 A5:3 G5:1 F#5:2 A5:2 B5:8";
  const std::string themeB =
      "G5:4 F#5:2 E5:2 A5:4 G5:2 F#5:2 E5:4 D5:2 C5:2 B4:6 D#5:2 "
      "E5:4 G5:2 B5:2 A5:4 G5:2 F#5:2 G5:4 F#5:2 E5:2 D#5:8";
  const std::string bridgeLine = "C5:8 D5:8 E5:12 r:4 A4:4 C5:4 B4:8 C5:8 D#5:8";

  std::uint32_t t = 0;
  // Returns the section's start while leaving t at its end, so a call can serve as PlayLine's tick
  // argument. The accompaniment is then written first and the line laid over it.
  auto section = [&](const std::string& chords, int intensity) {
    const std::uint32_t start = t;
    t = EachChord(t, chords, kBar, [&](const std::string& c, std::uint32_t at, std::uint32_t len) {
      const std::vector<int> k = ChordTones(c, 3);
      // The string ostinato returns to the chord's first tone on every other eighth. In between it
      // plays that tone's octave, the second tone raised an octave, and the third tone.
      Arpeggio(strings, 1, at, len, {k[0], k[0] + 12, k[1] + 12, k[2]}, {0, 1, 0, 2, 0, 1, 0, 3}, kEighth, 62 + intensity * 6);
      BassFigure(bass, 2, c, at, len, "R.RRR.FO", 2, 84);
      // One timpani stroke on each bar's downbeat, louder with intensity: 70, 78 and 86 for
      // intensities 0 to 2.
      timpani.Note(at, kEighth, 3, ChordTones(c, 2)[0], 70 + intensity * 8);
      if (intensity >= 1) {
        DrumGrid(drums, at, kKick, "X..x..x.X..x....", kSixteenth);
        DrumGrid(drums, at, kSnare, "....X.......X...", kSixteenth);
        DrumGrid(drums, at, kClosedHat, "x.x.x.x.x.x.x.xo", kSixteenth);
      } else {
        // Intensity 0 uses low toms in place of the kit drums.
        DrumGrid(drums, at, kLowTom, "x..x..x.x.......", kSixteenth);
      }
    });
    drums.Note(start, kEighth, kDrumChannel, kCrash, 90);
    return start;
  };
  section("Em Em C B7", 0);                                 // intro
  PlayLine(brass, 0, section(partA, 1), theme, kEighth, 84);
  PlayLine(trumpet, 4, section(partB, 1), themeB, kEighth, 82);
  // Saved because brass and trumpet both start here, and section must run only once.
  const std::uint32_t a2 = section(partA, 2);
  PlayLine(brass, 0, a2, theme, kEighth, 90);
  // The trumpet doubles the theme twelve semitones up, more softly.
  PlayLine(trumpet, 4, a2, theme, kEighth, 70, 12);
  PlayLine(brass, 0, section(bridge, 1), bridgeLine, kEighth, 86);
  PlayLine(trumpet, 4, section(partB, 2), themeB, kEighth, 90);
  PlayLine(brass, 0, section(partA, 2), theme, kEighth, 94);
  // A closing four-bar section with no melody, followed by the held final chord.
  section("Em C D B7", 1);
  brass.Note(t, kBar * 2, 0, Pitch("E4"), 96);
  brass.Note(t, kBar * 2, 0, Pitch("B4"), 92);
  bass.Note(t, kBar * 2, 2, Pitch("E2"), 96);
  timpani.Note(t, kEighth, 3, Pitch("E2"), 110);
  drums.Note(t, kEighth, kDrumChannel, kCrash, 110);
  t += kBar * 2;

  for (MidiTrack* m : {&brass, &strings, &bass, &timpani, &trumpet, &drums}) tracks.push_back(std::move(*m));
  return Finish(tracks, t);
}

// --- light_e.mid: the fight. D minor turning to F major; guitars, synth brass, heavy drums.
std::vector<std::uint8_t> TheFight() {
  std::vector<MidiTrack> tracks;
  tracks.push_back(Conductor("The fight", 144));
  MidiTrack lead = Instrument("Synth brass", 0, kSynthBrass, 96, 70, 50);
  MidiTrack guitar = Instrument("Guitar", 1, kOverdrive, 82, 40, 30);
  MidiTrack bass = Instrument("Bass", 2, kPickBass, 96, 64, 20);
  MidiTrack strings = Instrument("Strings", 3, kStrings, 76, 90, 60);
  MidiTrack drums = Instrument("Drums", kDrumChannel, 0, 100, 64, 30);

  const std::string partA = "Dm Bb C Dm Dm Bb F A", partB = "F C Bb A Gm Bb A A",
                    partC = "Bb C Dm Dm Bb C A A";
  const std::string theme =
      "D5:3 D5:1 F5:2 A5:2 Bb5:4 A5:2 G5:2 A5:3 G5:1 F5:2 E5:2 D5:8 "
      "D5:3 D5:1 F5:2 A5:2 D6:4 C6:2 Bb5:2 A5:3 G5:1 F5:2 G5:2 A5:8";
  const std::string rise =
      "A5:4 C6:4 D6:4 C6:2 Bb5:2 A5:6 G5:2 A5:8 Bb5:4 A5:2 G5:2 D6:4 C6:2 Bb5:2 C#6:16";
  const std::string climb = "F5:4 G5:4 A5:8 F5:4 G5:4 A5:8 G5:4 A5:4 Bb5:8 C#6:8 E6:8";

  std::uint32_t t = 0;
  auto section = [&](const std::string& chords, bool heavy) {
    const std::uint32_t start = t;
    t = EachChord(t, chords, kBar, [&](const std::string& c, std::uint32_t at, std::uint32_t len) {
      // The chord's first tone at octave argument 3 anchors the power chord.
      const int root = ChordTones(c, 3)[0];
      for (std::uint32_t e = 0; e < len; e += kEighth) {  // power chords
        const int v = (e % kTicksPerQuarter == 0) ? 84 : 70;
        // Each eighth pairs the root an octave down with the fifth above it (root - 5). Quarter
        // beats are accented at 84 against 70, and each note is shortened by 40 ticks.
        guitar.Note(at + e, kEighth - 40, 1, root - 12, v);
        guitar.Note(at + e, kEighth - 40, 1, root - 5, v);
      }
      BassFigure(bass, 2, c, at, len, "RRRRRROF", 2, 88);
      Pad(strings, 3, at, len, CloseVoicing(c, 60), heavy ? 64 : 52);
      // Heavy sections double the kick pattern and move the hats to the ride.
      DrumGrid(drums, at, kKick, heavy ? "X.x.X.x.X.x.X.xx" : "X.....x.X.......", kSixteenth);
      DrumGrid(drums, at, kSnare, "....X.......X...", kSixteenth);
      DrumGrid(drums, at, heavy ? kRide : kClosedHat, "x.x.x.x.x.x.x.x.", kSixteenth);
    });
    // A tom fill into the next section.
    DrumGrid(drums, t - kBar / 4, kHighTom, "xx..", kSixteenth);
    // t already points past the section, so t - kBar / 4 is its final quarter bar, where the toms
    // fall high, high, mid, low in sixteenths.
    DrumGrid(drums, t - kBar / 4, kMidTom, "..x.", kSixteenth);
    DrumGrid(drums, t - kBar / 4, kLowTom, "...x", kSixteenth);
    drums.Note(start, kEighth, kDrumChannel, kCrash, 104);
    // Returning start lets PlayLine lay the lead over the bars just written.
    return start;
  };
  section("Dm Dm Bb A", false);
  PlayLine(lead, 0, section(partA, false), theme, kEighth, 86);
  PlayLine(lead, 0, section(partA, true), theme, kEighth, 92);
  PlayLine(lead, 0, section(partB, true), rise, kEighth, 92);
  PlayLine(lead, 0, section(partC, false), climb, kEighth, 88);
  // This return of the theme sounds twelve semitones higher.
  PlayLine(lead, 0, section(partA, true), theme, kEighth, 96, 12);
  PlayLine(lead, 0, section(partB, true), rise, kEighth, 98);
  PlayLine(lead, 0, section(partA, true), theme, kEighth, 100);
  section("Dm Bb C A", true);
  // A two-bar held D-minor chord on the lead, with the guitar's D and A below it.
  for (int k : {Pitch("D3"), Pitch("A3"), Pitch("D4"), Pitch("F4")}) lead.Note(t, kBar * 2, 0, k, 100);
  guitar.Note(t, kBar * 2, 1, Pitch("D2"), 96);
  guitar.Note(t, kBar * 2, 1, Pitch("A2"), 96);
  bass.Note(t, kBar * 2, 2, Pitch("D2"), 100);
  drums.Note(t, kEighth, kDrumChannel, kCrash, 120);
  drums.Note(t, kEighth, kDrumChannel, kKick, 120);
  t += kBar * 2;

  for (MidiTrack* m : {&lead, &guitar, &bass, &strings, &drums}) tracks.push_back(std::move(*m));
  return Finish(tracks, t);
}

// --- y.mid: the ending. C major, warm and hopeful; piano, flute and strings,
// soft drums joining for the last verse.
std::vector<std::uint8_t> Hope() {
  std::vector<MidiTrack> tracks;
  tracks.push_back(Conductor("Until they shine again", 84));
  MidiTrack flute = Instrument("Flute", 0, kFlute, 96, 72, 70);
  MidiTrack piano = Instrument("Piano", 1, kPiano, 90, 54, 60);
  MidiTrack strings = Instrument("Strings", 2, kStrings, 76, 84, 80);
  MidiTrack bass = Instrument("Bass", 3, kAcousticBass, 88, 64, 40);
  MidiTrack drums = Instrument("Drums", kDrumChannel, 0, 70, 64, 50);

  const std::string partA = "C G Am F C G F G", partB = "Am Em F C Dm G C C";
  const std::string verse =
      "E5:3 D5:1 C5:2 D5:2 E5:4 G5:4 A5:3 G5:1 E5:2 C5:2 F5:6 r:2 "
      "E5:3 D5:1 C5:2 D5:2 E5:4 D5:2 C5:2 A4:4 C5:2 F5:2 D5:6 r:2";
  const std::string chorus =
      "C6:4 B5:2 A5:2 G5:4 E5:4 F5:3 E5:1 D5:2 C5:2 E5:6 G5:2 "
      "F5:3 E5:1 D5:2 A5:2 G5:4 D5:2 E5:2 C5:8 r:8";

  std::uint32_t t = 0;
  // lift raises velocities step by step and brings in the string pad from 1, while groove adds
  // kick, side stick and ride.
  auto section = [&](const std::string& chords, int lift, bool groove) {
    const std::uint32_t start = t;
    t = EachChord(t, chords, kBar, [&](const std::string& c, std::uint32_t at, std::uint32_t len) {
      Arpeggio(piano, 1, at, len, ChordTones(c, 4), {0, 1, 2, 4, 3, 2, 1, 2}, kEighth, 54 + lift * 4);
      // A low chord-root note under each bar's arpeggio, held 20 ticks short of the bar.
      piano.Note(at, len - 20, 1, ChordTones(c, 2)[0], 60 + lift * 4);
      if (lift > 0) Pad(strings, 2, at, len, CloseVoicing(c, 55), 44 + lift * 6);
      BassFigure(bass, 3, c, at, len, "R---F-R-", 2, 74 + lift * 4);
      if (groove) {
        DrumGrid(drums, at, kKick, "x.......x..o....", kSixteenth);
        DrumGrid(drums, at, kSideStick, "....x.......x...", kSixteenth);
        DrumGrid(drums, at, kRide, "x.o.x.o.x.o.x.o.", kSixteenth);
      }
    });
    return start;
  };
  section("C F C G", 0, false);                              // intro
  PlayLine(flute, 0, section(partA, 0, false), verse, kEighth, 78);
  PlayLine(flute, 0, section(partB, 1, false), chorus, kEighth, 84);
  PlayLine(strings, 2, section(partA, 1, false), verse, kEighth, 76);
  // Saved because the flute, the strings and the crash all start on this section.
  const std::uint32_t last = section(partB, 2, true);
  PlayLine(flute, 0, last, chorus, kEighth, 92);
  // The strings double the chorus twelve semitones below the flute, more quietly.
  PlayLine(strings, 2, last, chorus, kEighth, 60, -12);
  drums.Note(last, kEighth, kDrumChannel, kCrash, 70);
  section("F G Am F", 1, true);
  // The closing section has four chords of kBar each, so t - 4 * kBar is its start, and the
  // flute's tag covers all of it.
  PlayLine(flute, 0, t - 4 * kBar, "C5:4 D5:4 E5:8 C5:4 D5:4 G5:8 E5:16", kEighth, 80);
  // The final two-bar chord is C major, spread over piano, flute, strings and bass.
  for (int k : {Pitch("C3"), Pitch("G3"), Pitch("E4"), Pitch("C5")}) piano.Note(t, kBar * 2, 1, k, 66);
  flute.Note(t, kBar * 2, 0, Pitch("C6"), 72);
  strings.Note(t, kBar * 2, 2, Pitch("G4"), 56);
  bass.Note(t, kBar * 2, 3, Pitch("C2"), 74);
  t += kBar * 2;

  for (MidiTrack* m : {&flute, &piano, &strings, &bass, &drums}) tracks.push_back(std::move(*m));
  return Finish(tracks, t);
}

}  // namespace

std::vector<MediaFile> GenerateMusic() {
  // Each piece pairs its file stem under dat/ with the function that composes it, and this list
  // fixes the output order.
  const std::pair<const char*, std::vector<std::uint8_t> (*)()> pieces[] = {
      {"2", Prologue}, {"up", YearsRushing}, {"1", EndOfUniverse},
      {"white", TheDive}, {"light_e", TheFight}, {"y", Hope},
  };
  std::vector<MediaFile> files;
  // Each composer is called once, and its stem becomes a path such as dat/up.mid.
  for (const auto& [name, compose] : pieces) files.push_back({std::string("dat/") + name + ".mid", compose()});
  return files;
}

}  // namespace mediagen
