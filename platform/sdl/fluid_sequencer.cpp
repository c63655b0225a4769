#include "platform/sdl/fluid_sequencer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/midi_file.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/fluid_engine.h"

namespace platform {

namespace {

// The music is rendered this far ahead of what is heard (about 190 ms at 44.1
// kHz): the music thread may be kept from running that long on a loaded machine
// before a gap is heard. Stop and Play drop what is ahead, so it adds no delay.
constexpr std::size_t kAheadFrames = 8192;
// Rendered at a time, and how often a rendering music thread looks for room.
constexpr int kChunkFrames = FluidEngine::kChunkFrames;
constexpr auto kRefillPeriod = std::chrono::milliseconds(5);

}  // namespace

const std::vector<std::string>& DefaultSoundFonts() {
  // FluidR3's instruments in mono, compressed: the sound of the full FluidR3 font
  // at about half its memory (its instrument records alone cost 28 MB, the mono
  // font's 18 MB, and each piece's samples half as much). Then the system's
  // General MIDI alternative (whatever the administrator chose), the full FluidR3
  // font, and the small TimGM6mb. Samples are loaded per instrument as pieces
  // need them, so no font costs its whole size.
  static const std::vector<std::string> fonts{
      "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3",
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

// The audio thread's view of the music: what the ring holds. A ring that runs
// dry while the music flows is a gap in the music, counted for diagnostics.
struct FluidSequencer::RingSource final : AudioSource {
  explicit RingSource(StereoRing& ring) : ring(ring) {}
  void AddTo(float* stereo, int frames) override {
    const std::size_t got = ring.AddTo(stereo, static_cast<std::size_t>(frames));
    if (got < static_cast<std::size_t>(frames) && flowing.load(std::memory_order_relaxed)) {
      gaps.fetch_add(1, std::memory_order_relaxed);
      gapFrames.fetch_add(static_cast<std::size_t>(frames) - got, std::memory_order_relaxed);
    }
  }
  StereoRing& ring;
  std::atomic<bool> flowing{false};  // set by the music thread from its first chunk to the end
  std::atomic<std::uint64_t> gaps{0}, gapFrames{0};
};

FluidSequencer::FluidSequencer(std::string soundFont, AudioOutput* output)
    : chosenSoundFont_(std::move(soundFont)),
      output_(output),
      sampleRate_(output ? output->Rate() : 44100),
      engine_(std::make_unique<FluidEngine>(sampleRate_)),
      ring_(output ? kAheadFrames : 1),
      source_(std::make_unique<RingSource>(ring_)) {
  if (output_) thread_ = std::thread([this] { RunMusicThread(); });
}

FluidSequencer::~FluidSequencer() {
  if (attached_) output_->Detach(*source_);
  // ORVAN_AUDIO_STATS: how often the music thread fell behind the output.
  if (output_ && std::getenv("ORVAN_AUDIO_STATS"))
    std::cerr << "orvan4: music gaps: " << source_->gaps.load() << " ("
              << source_->gapFrames.load() * 1000 / static_cast<std::uint64_t>(sampleRate_) << " ms)\n";
  if (thread_.joinable()) {
    {
      std::lock_guard lock(jobsMutex_);
      quit_ = true;
    }
    jobsReady_.notify_one();
    thread_.join();  // after the jobs still queued
  }
}

void FluidSequencer::Do(std::function<void(FluidEngine&)> job) {
  if (!output_) {
    job(*engine_);
    return;
  }
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
  }
  jobsReady_.notify_one();
}

void FluidSequencer::RunMusicThread() {
  std::vector<float> chunk(2 * static_cast<std::size_t>(kChunkFrames));
  std::unique_lock lock(jobsMutex_);
  for (;;) {
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job(*engine_);
      if (!engine_->Rendering()) source_->flowing.store(false, std::memory_order_relaxed);
      lock.lock();
      continue;
    }
    if (quit_) return;
    if (engine_->Rendering()) {
      if (ring_.Space() >= static_cast<std::size_t>(kChunkFrames)) {
        lock.unlock();
        engine_->Render(chunk.data(), kChunkFrames);
        ring_.Write(chunk.data(), kChunkFrames);
        // Until the piece has died away; what is in the ring then plays out.
        source_->flowing.store(engine_->Rendering(), std::memory_order_relaxed);
        lock.lock();
      } else {
        jobsReady_.wait_for(lock, kRefillPeriod);
      }
    } else {
      jobsReady_.wait(lock);
    }
  }
}

void FluidSequencer::Complain(const std::string& why) {
  // Music failures are silent in the game; one line tells a player why the music
  // is missing, once for each reason.
  for (const std::string& said : complaints_)
    if (said == why) return;
  complaints_.push_back(why);
  std::cerr << "No music: " << why << "\n";
}

void FluidSequencer::Preload() {
  if (preloaded_) return;
  preloaded_ = true;
  const std::string path = FindSoundFont(chosenSoundFont_, DefaultSoundFonts());
  auto loaded = std::make_shared<std::promise<bool>>();
  fontLoaded_ = loaded->get_future().share();
  if (path.empty()) {
    loaded->set_value(false);
    return;
  }
  Do([path, loaded](FluidEngine& engine) { loaded->set_value(engine.LoadFont(path)); });
}

std::uint32_t FluidSequencer::StartSynth() {
  if (soundFontFailed_) return kSeqNoMidiOutput;
  Preload();
  if (!fontLoaded_.get()) {
    soundFontFailed_ = true;  // loading it again would fail again, slowly
    const std::string path = FindSoundFont(chosenSoundFont_, DefaultSoundFonts());
    if (path.empty())
      Complain("no General MIDI sound font is installed (install fluid-soundfont-gm or timgm6mb-soundfont, "
               "or name one with --soundfont or ORVAN_SOUNDFONT)");
    else
      Complain("cannot load the sound font " + path);
    return kSeqNoMidiOutput;
  }
  if (output_ && !attached_) {
    if (!output_->Attach(*source_, std::nullopt)) {
      Complain("no sound output for the music (" + output_->LastError() + ")");
      return kSeqNoMidiOutput;  // the next piece tries again
    }
    attached_ = true;
  }
  return kSeqOk;
}

std::uint32_t FluidSequencer::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  std::uint64_t lengthMs = 0;
  const std::uint32_t result = [&]() -> std::uint32_t {
    auto piece = std::make_shared<MidiPiece>();
    // A file FluidSynth cannot read as MIDI is refused here: it would take it and play nothing.
    if (const std::uint32_t checked = CheckPieceToOpen(path, openId_ != 0, *piece); checked != kSeqOk) return checked;
    if (const std::uint32_t started = StartSynth(); started != kSeqOk) return started;
    lengthMs = piece->info.durationMs;
    openId_ = nextDeviceId_++;
    Do([piece = std::shared_ptr<const MidiPiece>(std::move(piece))](FluidEngine& engine) { engine.Open(piece); });
    return kSeqOk;
  }();
  if (result == kSeqOk) deviceId = openId_;
  TraceMusicOpen(path, result, deviceId, lengthMs);
  return result;
}

std::uint32_t FluidSequencer::Play(std::uint32_t deviceId, WindowHandle) {
  if (!openId_ || openId_ != deviceId) return kSeqInvalidDevice;
  // What was rendered ahead belongs to the old player: drop it, so the piece starts at once.
  StereoRing& ring = ring_;
  Do([&ring](FluidEngine& engine) {
    engine.Play();
    ring.DropAll();
  });
  TraceMusicCommand("play", deviceId);
  return kSeqOk;
}

std::uint32_t FluidSequencer::Stop(std::uint32_t deviceId) {
  if (!openId_ || openId_ != deviceId) return kSeqInvalidDevice;
  StereoRing& ring = ring_;
  Do([&ring](FluidEngine& engine) {
    engine.Stop();
    ring.DropAll();
  });
  TraceMusicCommand("stop", deviceId);
  return kSeqOk;
}

std::uint32_t FluidSequencer::Close(std::uint32_t deviceId) {
  if (!openId_ || openId_ != deviceId) return kSeqInvalidDevice;
  openId_ = 0;
  StereoRing& ring = ring_;
  Do([&ring](FluidEngine& engine) {
    engine.Close();  // the piece's instruments may leave memory
    ring.DropAll();
  });
  TraceMusicCommand("close", deviceId);
  return kSeqOk;
}

void FluidSequencer::Render(float* stereo, int frames) {
  if (output_) return;  // the music thread renders for the output
  engine_->Render(stereo, frames);
}

}  // namespace platform
