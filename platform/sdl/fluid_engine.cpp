#include "platform/sdl/fluid_engine.h"

#include <fluidsynth.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/file_read.h"

namespace platform {

namespace {

// How long the reverberation and chorus of a stopped piece are rendered, unheard,
// until nothing of it is left to sound at the start of the next one; and how long
// a piece that has ended is rendered on before the engine rests.
constexpr int kEffectsRingMs = 1000;

// FluidSynth's own level (0.2) leaves the quieter pieces near -35 dB, faint
// beside the sound effects; at this level the loudest of the game's pieces peaks
// at about four fifths of full scale with FluidR3.
constexpr double kSynthGain = 0.35;

// Loading a sound font or an instrument's samples goes through large temporary
// buffers; the allocator keeps what they leave unless asked to hand it back.
void ReleaseFreedMemory() { malloc_trim(0); }

// A RIFF file holding a sound bank (SF2 or SF3) or a downloadable sound set.
// Anything else is refused before FluidSynth sees it: its fallback loaders
// report such files noisily on stderr.
bool LooksLikeSoundFont(const std::string& path) {
  std::vector<std::uint8_t> head;
  try {
    head = ReadRegularFileHead(path, 12);  // never blocks on a FIFO, which FluidSynth would
  } catch (const FileReadError&) {
    return false;
  }
  if (head.size() < 12) return false;
  const std::string riff(head.begin(), head.begin() + 4), form(head.begin() + 8, head.end());
  return riff == "RIFF" && (form == "sfbk" || form == "DLS ");
}

}  // namespace

FluidEngine::FluidEngine(int rate) : rate_(rate) {}

FluidEngine::~FluidEngine() {
  if (player_) delete_fluid_player(player_);
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

bool FluidEngine::LoadFont(const std::string& path) {
  // FluidSynth reports its own troubles on stderr; ours are reported by the caller.
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  settings_ = new_fluid_settings();
  if (!settings_) return false;
  fluid_settings_setnum(settings_, "synth.sample-rate", rate_);
  fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
  // Samples are read when an instrument is pinned, not all at once: a large
  // font then costs the memory of the instruments in use. Open pins the piece's
  // instruments before it plays.
  fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
  // Play resets the channels itself (see Silence).
  fluid_settings_setint(settings_, "player.reset-synth", 0);
  // Only one thread uses the synthesiser: its API lock would be wasted.
  fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
  synth_ = new_fluid_synth(settings_);
  if (synth_ && LooksLikeSoundFont(path)) soundFont_ = fluid_synth_sfload(synth_, path.c_str(), 1);
  ReleaseFreedMemory();
  return synth_ && soundFont_ != FLUID_FAILED;
}

void FluidEngine::Open(std::shared_ptr<const MidiPiece> next) {
  Close();
  piece_ = std::move(next);
  Pin(true);
  ReleaseFreedMemory();
}

void FluidEngine::Close() {
  Stop();
  if (!piece_) return;
  Pin(false);
  piece_.reset();
}

// A new player each time: it starts from the first tick and plays the file once.
void FluidEngine::Play() {
  Stop();
  if (!piece_) return;
  player_ = new_fluid_player(synth_);
  if (!player_) return;
  if (fluid_player_add_mem(player_, piece_->bytes.data(), piece_->bytes.size()) != FLUID_OK ||
      fluid_player_play(player_) != FLUID_OK) {
    delete_fluid_player(player_);
    player_ = nullptr;
    return;
  }
  sounding_ = true;
  restingAfter_ = -1;
}

void FluidEngine::Stop() {
  if (player_) {
    delete_fluid_player(player_);
    player_ = nullptr;
  }
  Silence();
}

void FluidEngine::Render(float* stereo, int frames) {
  if (!Rendering()) {
    std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frames), 0.0f);
    return;
  }
  // The player advances with the samples rendered, so the piece keeps time with
  // what is heard.
  fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
  if (restingAfter_ < 0) {
    if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE && fluid_synth_get_active_voice_count(synth_) == 0)
      restingAfter_ = rate_ * kEffectsRingMs / 1000;
  } else {
    restingAfter_ = std::max(0, restingAfter_ - frames);
  }
}

void FluidEngine::Pin(bool pin) {
  for (const MidiPreset& p : piece_->info.presets) {
    // An instrument the font lacks is not pinned; FluidSynth falls back as it plays.
    if (pin)
      fluid_synth_pin_preset(synth_, soundFont_, p.bank, p.program);
    else
      fluid_synth_unpin_preset(synth_, soundFont_, p.bank, p.program);
  }
}

// Every channel back to its power-on state, so that the next piece does not
// inherit this one's instruments, controllers or pitch bends; every voice cut
// off at once; and the effects' tail rendered away, unheard. Nothing to do
// when nothing has sounded since the last time.
void FluidEngine::Silence() {
  if (!sounding_) return;
  fluid_synth_all_sounds_off(synth_, -1);
  fluid_synth_system_reset(synth_);
  std::vector<float> discard(2 * kChunkFrames);
  for (int frames = rate_ * kEffectsRingMs / 1000; frames > 0; frames -= kChunkFrames)
    fluid_synth_write_float(synth_, kChunkFrames, discard.data(), 0, 2, discard.data(), 1, 2);
  sounding_ = false;
}

}  // namespace platform
