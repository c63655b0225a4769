// FluidSynth and the piece it plays, set up and driven as the game's music is
// heard: the synthesiser's settings, the sound font, each piece's instruments,
// and a player that advances with the samples rendered. The desktop's sequencer
// renders through it on its music thread; the music renderer, offline, so that
// the music rendered ahead of time sounds as the desktop plays it.
//
// Not thread-safe: one thread at a time uses an engine.
#pragma once
#include <memory>
#include <string>

#include "platform/sequencer.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace platform {

class FluidEngine {
 public:
  // What its users render at a time: the end of a piece is noticed to this many
  // frames, the same offline as on the desktop.
  static constexpr int kChunkFrames = 512;

  explicit FluidEngine(int rate);
  ~FluidEngine();
  FluidEngine(const FluidEngine&) = delete;
  FluidEngine& operator=(const FluidEngine&) = delete;

  // Makes the synthesiser and loads the General MIDI sound font at `path`; false
  // when either fails. Once only, before anything else.
  bool LoadFont(const std::string& path);

  // Reads the piece's instruments' samples (a piece's first notes must not wait
  // for the disk), and lets the previous piece's go.
  void Open(std::shared_ptr<const MidiPiece> next);
  void Close();

  // From the piece's first tick, once; the piece before is cut off first.
  void Play();
  void Stop();

  // Whether rendering now can make a sound: from Play until the piece has ended
  // and its last notes and effects have died away.
  bool Rendering() const { return sounding_ && restingAfter_ != 0; }

  // The next `frames` frames of interleaved stereo at Rate(); silence when not Rendering().
  void Render(float* stereo, int frames);

  int Rate() const { return rate_; }

 private:
  void Pin(bool pin);
  void Silence();

  const int rate_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int soundFont_ = -1;
  fluid_player_t* player_ = nullptr;
  std::shared_ptr<const MidiPiece> piece_;
  bool sounding_ = false;
  int restingAfter_ = -1;  // frames still to render once the piece is over; -1 while it plays
};

}  // namespace platform
