// Mixing 1, 2, 4 and 8 sources into 2048-byte blocks: our MixBytes and a whole
// MixBlock (channels, segments, the active list), side by side with memcpy (the
// limit: one source is a copy) and with SDL2's SDL_MixAudioFormat for AUDIO_U8
// applied once per source onto a silent block (what an SDL game would use).
// Prints the ratios at the end; the figures to watch: SDL / ours at 8 sources
// (at least 20) and memcpy / ours at 1 source (at least 0.5).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mixer/wave_mix_component.h"
#include "mixer/mix_bytes.h"
#include "mixer/wavemix_internal.h"
#include "platform/headless/headless_backend.h"
#include "mixer/profile.h"
#include "platform/wave_file.h"
#include "recording_reporter.h"

namespace {

constexpr int kBlock = 2048;
constexpr int kCounts[] = {1, 2, 4, 8};

// Eight sources of moderately loud noise, so that sums clip now and then.
struct Sources {
  Sources() {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(40, 216);
    for (auto& s : data) {
      s.resize(kBlock);
      for (auto& v : s) v = static_cast<std::uint8_t>(byte(random));
    }
    for (int i = 0; i < 8; ++i) pointers[i] = data[i].data();
  }
  std::vector<std::uint8_t> data[8];
  const std::uint8_t* pointers[8];
};
Sources& Noise() {
  static Sources s;
  return s;
}

void OurMixBytes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  alignas(16) std::uint8_t out[kBlock];
  for (auto _ : state) {
    wavemix::MixBytes(out, Noise().pointers, n, kBlock);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}

// MixBytes on one forced tier, so that every loop the processor has is measured.
void MixBytesOnTier(benchmark::State& state, wavemix::MixTier tier) {
  wavemix::ForceMixTier(tier);
  OurMixBytes(state);
  wavemix::ForceMixTier(std::nullopt);
}

void Memcpy(benchmark::State& state) {
  alignas(16) std::uint8_t out[kBlock];
  for (auto _ : state) {
    std::memcpy(out, Noise().pointers[0], kBlock);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}

void SdlMix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  alignas(16) std::uint8_t out[kBlock];
  for (auto _ : state) {
    std::memset(out, 128, kBlock);
    for (int i = 0; i < n; ++i) SDL_MixAudioFormat(out, Noise().pointers[i], AUDIO_U8, kBlock, SDL_MIX_MAXVOLUME);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}

// A real session on the virtual device with n channels each looping a long
// wave, so that every block has n sources and a loop boundary now and then.
class MixerSession {
 public:
  static constexpr std::int32_t kStart = 1 << 20;  // after every channel's start
  explicit MixerSession(int channels) {
    char pattern[] = "/tmp/mixer-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    ::setenv(wavemix::kConfigDirVariable, dir_.c_str(), 1);  // the default settings: 2048-byte blocks
    platform::Install(std::make_unique<platform::HeadlessBackend>());
    mix_ = std::make_unique<wavemix::TWaveMix>(nullptr);
    mix_->SetActivated(true);
    mix_->SetChannels(255);
    for (int c = 0; c < channels; ++c) {
      const std::string path = (dir_ / std::string("w").append(std::to_string(c)).append(".wav")).string();
      WriteWave(path, Noise().data[c], 7 + c);
      waves_.push_back(mix_->OpenWave(path));
      mix_->PlayWave(c, waves_.back(), 0, 0, wavemix::kLoopForever);
    }
    // The blocks written so far stay with the idle virtual device; the
    // benchmark mixes into them itself, from where every channel sounds.
    for (wavemix::OutputBlock* b : wavemix::outputBlocks) b->available = 1;
    mix_->Session()->mixPosition = kStart;
  }
  ~MixerSession() {
    for (auto* w : waves_) mix_->FreeWave(w);
    mix_.reset();
    platform::Uninstall();
    std::filesystem::remove_all(dir_);
  }
  // Mixes one block without handing it to the device.
  void MixOne() {
    wavemix::OutputBlock* b = wavemix::GetFreeBlock();
    wavemix::MixBlock(b, false);
    b->available = 1;
    // Stay far from the end of the 32-bit timeline however long the run.
    if (mix_->Session()->mixPosition > (1 << 30)) mix_->Session()->mixPosition = kStart;
  }

 private:
  static void WriteWave(const std::string& path, const std::vector<std::uint8_t>& block, int copies) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < copies; ++i) data.insert(data.end(), block.begin(), block.end() - 1);
    const std::vector<std::uint8_t> file = platform::EncodeWave(platform::PcmFormatOf(1, 11025, 8), data);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
  }

  std::filesystem::path dir_;
  std::unique_ptr<wavemix::TWaveMix> mix_;
  std::vector<wavemix::MixWave*> waves_;
};

void OurMixBlock(benchmark::State& state) {
  MixerSession session(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    session.MixOne();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : kCounts) {
    benchmark::RegisterBenchmark("MixBytes", OurMixBytes)->Arg(n);
    benchmark::RegisterBenchmark("MixBlock", OurMixBlock)->Arg(n);
    benchmark::RegisterBenchmark("SDL_MixAudioFormat", SdlMix)->Arg(n);
  }
  for (const wavemix::MixTier tier : wavemix::AvailableMixTiers())
    for (int n : kCounts)
      benchmark::RegisterBenchmark((std::string("MixBytes_") + wavemix::MixTierName(tier)).c_str(), MixBytesOnTier, tier)
          ->Arg(n);
  benchmark::RegisterBenchmark("memcpy", Memcpy);
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& t = reporter.times;
  std::printf("\n%-8s %12s %12s %14s %14s %16s\n", "sources", "MixBytes ns", "MixBlock ns", "SDL ns", "SDL/MixBytes",
              "SDL/MixBlock");
  for (int n : kCounts) {
    const std::string k = std::string("/").append(std::to_string(n));
    if (!t.count("MixBytes" + k) || !t.count("MixBlock" + k) || !t.count("SDL_MixAudioFormat" + k)) continue;
    const double ours = t["MixBytes" + k], block = t["MixBlock" + k], sdl = t["SDL_MixAudioFormat" + k];
    std::printf("%-8d %12.0f %12.0f %14.0f %13.1fx %15.1fx\n", n, ours, block, sdl, sdl / ours, sdl / block);
  }
  if (t.count("memcpy") && t.count("MixBytes/1") && t.count("MixBlock/1"))
    std::printf("\none source, speed relative to memcpy: MixBytes %.2f, MixBlock %.2f\n",
                t["memcpy"] / t["MixBytes/1"], t["memcpy"] / t["MixBlock/1"]);
  std::printf("(targets: SDL / ours >= 20 at 8 sources; memcpy / ours >= 0.5 at 1 source)\n");

  // Every mixing loop this processor has (WAVEMIX_MIX_TIER forces one in the game).
  std::printf("\n%-8s", "sources");
  for (const wavemix::MixTier tier : wavemix::AvailableMixTiers()) std::printf(" %10s ns", wavemix::MixTierName(tier));
  std::printf(" %14s\n", "plain/best");
  for (int n : kCounts) {
    const std::string k = std::string("/").append(std::to_string(n));
    std::printf("%-8d", n);
    for (const wavemix::MixTier tier : wavemix::AvailableMixTiers())
      std::printf(" %13.0f", t[std::string("MixBytes_") + wavemix::MixTierName(tier) + k]);
    const auto& tiers = wavemix::AvailableMixTiers();
    const double plain = t[std::string("MixBytes_") + wavemix::MixTierName(tiers.front()) + k];
    const double best = t[std::string("MixBytes_") + wavemix::MixTierName(tiers.back()) + k];
    std::printf(" %13.1fx\n", best > 0 ? plain / best : 0.0);
  }
  return 0;
}
