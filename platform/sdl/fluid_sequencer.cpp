#include "platform/sdl/fluid_sequencer.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "platform/exe_path.h"
#include "platform/midi_file.h"
#include "platform/trace.h"

namespace platform {

namespace {

// The instruments a file uses when it selects none: the first program and the
// standard drum kit. They stay loaded for as long as the synthesiser exists.
constexpr MidiPreset kDefaultPresets[] = {{0, 0}, {128, 0}};

// How long the reverberation and chorus of a stopped piece are rendered, unheard,
// until nothing of it is left to sound at the start of the next one.
constexpr int kEffectsRingMs = 1000;

constexpr int kPreferredRate = 44100;
// About 46 ms at 44.1 kHz: music needs no short latency, and a longer buffer
// rides out the moments when the machine is busy loading a scene.
constexpr int kDeviceFrames = 2048;

// FluidSynth's own level (0.2) leaves the quieter pieces near -35 dB, faint
// beside the sound effects; at this level the loudest of the game's pieces peaks
// at about four fifths of full scale with FluidR3.
constexpr double kSynthGain = 0.35;

// A RIFF file holding a sound bank (SF2 or SF3) or a downloadable sound set.
// Anything else is refused before FluidSynth sees it: its fallback loaders
// report such files noisily on stderr.
bool LooksLikeSoundFont(const std::string& path) {
  char head[12] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(head, sizeof head)) return false;
  const std::string riff(head, 4), form(head + 8, 4);
  return riff == "RIFF" && (form == "sfbk" || form == "DLS ");
}

}  // namespace

const std::vector<std::string>& DefaultSoundFonts() {
  // The system's General MIDI alternative is whatever the administrator chose (or
  // the best font installed); without it, the full FluidR3 font, then the small
  // TimGM6mb. Samples are loaded per instrument as pieces need them, so even
  // FluidR3 costs tens of megabytes, not its whole size.
  static const std::vector<std::string> fonts{
      "/usr/share/sounds/sf3/default-GM.sf3",
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
  };
  return fonts;
}

std::string FindSoundFont(const std::string& chosen, const std::vector<std::string>& candidates) {
  if (!chosen.empty()) return chosen;
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;  // a dangling alternative is skipped
  }
  return {};
}

struct FluidSequencer::Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int soundFont = -1;
  ~Synth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

struct FluidSequencer::Piece {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<MidiPreset> presets;
  std::uint64_t lengthMs = 0;
  fluid_player_t* player = nullptr;  // from Play on; deleted only under the mutex
  ~Piece() {
    if (player) delete_fluid_player(player);
  }
};

FluidSequencer::FluidSequencer(std::string soundFont, Output output)
    : chosenSoundFont_(std::move(soundFont)), output_(output) {}

FluidSequencer::~FluidSequencer() {
  if (audioDevice_) SDL_CloseAudioDevice(audioDevice_);  // waits for a callback under way
  {
    std::lock_guard lock(mutex_);
    piece_.reset();
    synth_.reset();
  }
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void FluidSequencer::Complain(const std::string& why) {
  // Music failures are silent in the game; one line tells a player why the music
  // is missing, once for each reason.
  for (const std::string& said : complaints_)
    if (said == why) return;
  complaints_.push_back(why);
  std::cerr << "No music: " << why << "\n";
}

bool FluidSequencer::OpenAudioDevice() {
  if (!audioInitialised_) {
    // Counted by SDL: the sound effects' device may have started the subsystem already.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioInitialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kPreferredRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.userdata = this;
  want.callback = [](void* self, Uint8* stream, int bytes) {
    static_cast<FluidSequencer*>(self)->Render(reinterpret_cast<float*>(stream),
                                               bytes / static_cast<int>(2 * sizeof(float)));
  };
  SDL_AudioSpec have{};
  // A device of our own beside the effects' one: the sound server (or SDL's
  // ALSA path through dmix) mixes the two, so neither holds the card alone.
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (!audioDevice_) return false;
  sampleRate_ = have.freq;
  return true;  // paused until a piece plays
}

std::uint32_t FluidSequencer::StartSynth() {
  if (synth_) return kSeqOk;
  if (soundFontFailed_) return kSeqNoMidiOutput;

  const std::string path = FindSoundFont(chosenSoundFont_, DefaultSoundFonts());
  if (path.empty()) {
    soundFontFailed_ = true;
    Complain("no General MIDI sound font is installed (install fluid-soundfont-gm or timgm6mb-soundfont, "
             "or name one with --soundfont or ORVAN_SOUNDFONT)");
    return kSeqNoMidiOutput;
  }
  if (output_ == Output::kAudioDevice && !audioDevice_ && !OpenAudioDevice()) {
    Complain(std::string("no sound output for the music (") + SDL_GetError() + ")");
    return kSeqNoMidiOutput;  // the next piece tries again
  }

  // FluidSynth reports its own troubles on stderr; ours are reported above, once.
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);

  auto synth = std::make_unique<Synth>();
  synth->settings = new_fluid_settings();
  if (synth->settings) {
    fluid_settings_setnum(synth->settings, "synth.sample-rate", sampleRate_);
    fluid_settings_setnum(synth->settings, "synth.gain", kSynthGain);
    // Samples are read when an instrument is first needed, not all at once: a
    // large font then costs the memory of the instruments in use. Open pins the
    // piece's instruments, so their samples are read on the GUI thread and the
    // audio thread never waits for the disk.
    fluid_settings_setint(synth->settings, "synth.dynamic-sample-loading", 1);
    // Play resets the channels itself, on the GUI thread (see SilenceChannels).
    fluid_settings_setint(synth->settings, "player.reset-synth", 0);
    synth->synth = new_fluid_synth(synth->settings);
  }
  if (synth->synth && LooksLikeSoundFont(path)) synth->soundFont = fluid_synth_sfload(synth->synth, path.c_str(), 1);
  if (!synth->synth || synth->soundFont == FLUID_FAILED) {
    soundFontFailed_ = true;  // loading it again would fail again, slowly
    Complain("cannot load the sound font " + path);
    if (audioDevice_) {
      SDL_CloseAudioDevice(audioDevice_);
      audioDevice_ = 0;
    }
    return kSeqNoMidiOutput;
  }

  for (const MidiPreset& p : kDefaultPresets)
    fluid_synth_pin_preset(synth->synth, synth->soundFont, p.bank, p.program);
  std::lock_guard lock(mutex_);
  synth_ = std::move(synth);
  return kSeqOk;
}

void FluidSequencer::Render(float* stereo, int frames) {
  std::lock_guard lock(mutex_);
  if (!synth_ || !sounding_) {
    std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frames), 0.0f);
    return;
  }
  // The player advances with the samples rendered, so the piece keeps time with
  // what is heard.
  fluid_synth_write_float(synth_->synth, frames, stereo, 0, 2, stereo, 1, 2);
}

void FluidSequencer::PinPresets(bool pin) {
  for (const MidiPreset& p : piece_->presets) {
    if (std::find(std::begin(kDefaultPresets), std::end(kDefaultPresets), p) != std::end(kDefaultPresets)) continue;
    // An instrument the font lacks is not pinned; FluidSynth falls back as it plays.
    if (pin)
      fluid_synth_pin_preset(synth_->synth, synth_->soundFont, p.bank, p.program);
    else
      fluid_synth_unpin_preset(synth_->synth, synth_->soundFont, p.bank, p.program);
  }
}

void FluidSequencer::SilenceChannels() {
  // Every channel back to its power-on state, so that the next piece does not
  // inherit this one's instruments, controllers or pitch bends; every voice cut
  // off at once; and the effects' tail rendered away, unheard. Nothing to do
  // when nothing has sounded since the last time.
  if (!sounding_) return;
  fluid_synth_all_sounds_off(synth_->synth, -1);
  fluid_synth_system_reset(synth_->synth);
  std::vector<float> discard(2 * 512);
  for (int frames = sampleRate_ * kEffectsRingMs / 1000; frames > 0; frames -= 512)
    fluid_synth_write_float(synth_->synth, 512, discard.data(), 0, 2, discard.data(), 1, 2);
  sounding_ = false;
}

std::uint32_t FluidSequencer::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  const std::uint32_t result = OpenPiece(path, deviceId);
  // The same record as the headless sequencer's, so that traces of both compare.
  if (result == kSeqOk)
    trace::Event("music").Str("op", "open").Str("file", RelativeToExecutable(path)).Int("device", deviceId).Int(
        "ms", static_cast<std::int64_t>(piece_->lengthMs));
  else
    trace::Event("music").Str("op", "error").Str("file", RelativeToExecutable(path)).Int("code", result);
  return result;
}

std::uint32_t FluidSequencer::OpenPiece(const std::string& path, std::uint32_t& deviceId) {
  if (!OpensOnMidiSequencer(path)) return kSeqUnknownDeviceType;
  if (piece_) return kSeqDeviceBusy;  // one sequencer, one piece

  std::ifstream in(path, std::ios::binary);
  if (!in) return kSeqFileNotFound;
  auto piece = std::make_unique<Piece>();
  piece->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  try {
    MidiFileInfo info = ParseMidiFile(piece->bytes);
    piece->presets = std::move(info.presets);
    piece->lengthMs = info.durationMs;
  } catch (const MidiFileError&) {
    return kSeqInvalidFile;  // FluidSynth would take it and play nothing
  }
  if (const std::uint32_t started = StartSynth(); started != kSeqOk) return started;

  piece->id = nextDeviceId_++;
  deviceId = piece->id;
  std::lock_guard lock(mutex_);
  piece_ = std::move(piece);
  PinPresets(true);  // reads the instruments' samples now, while the caller waits for the open
  return kSeqOk;
}

std::uint32_t FluidSequencer::Play(std::uint32_t deviceId, WindowHandle) {
  if (!piece_ || piece_->id != deviceId) return kSeqInvalidDevice;
  {
    std::lock_guard lock(mutex_);
    if (piece_->player) {
      delete_fluid_player(piece_->player);
      piece_->player = nullptr;
    }
    SilenceChannels();
    // A new player each time: it starts from the first tick and plays the file once.
    fluid_player_t* player = new_fluid_player(synth_->synth);
    if (!player) return kSeqHardware;
    if (fluid_player_add_mem(player, piece_->bytes.data(), piece_->bytes.size()) != FLUID_OK ||
        fluid_player_play(player) != FLUID_OK) {
      delete_fluid_player(player);
      return kSeqHardware;
    }
    piece_->player = player;
    sounding_ = true;
  }
  // Outside the lock: resuming waits for the device, whose callback takes the lock.
  if (audioDevice_) SDL_PauseAudioDevice(audioDevice_, 0);
  trace::Event("music").Str("op", "play").Int("device", deviceId);
  return kSeqOk;
}

std::uint32_t FluidSequencer::Stop(std::uint32_t deviceId) {
  if (!piece_ || piece_->id != deviceId) return kSeqInvalidDevice;
  {
    std::lock_guard lock(mutex_);
    if (piece_->player) {
      delete_fluid_player(piece_->player);  // Play starts a new one from the beginning
      piece_->player = nullptr;
    }
    SilenceChannels();
  }
  if (audioDevice_) SDL_PauseAudioDevice(audioDevice_, 1);
  trace::Event("music").Str("op", "stop").Int("device", deviceId);
  return kSeqOk;
}

std::uint32_t FluidSequencer::Close(std::uint32_t deviceId) {
  if (!piece_ || piece_->id != deviceId) return kSeqInvalidDevice;
  {
    std::lock_guard lock(mutex_);
    if (piece_->player) delete_fluid_player(piece_->player);
    piece_->player = nullptr;
    SilenceChannels();
    PinPresets(false);  // the piece's instruments may leave memory
    piece_.reset();
  }
  if (audioDevice_) SDL_PauseAudioDevice(audioDevice_, 1);
  trace::Event("music").Str("op", "close").Int("device", deviceId);
  return kSeqOk;
}

std::string FluidSequencer::ErrorText(std::uint32_t code) { return SequencerErrorText(code); }

}  // namespace platform
