// Loading and converting WAVE files: our loader against SDL2's SDL_LoadWAV +
// SDL_ConvertAudio to the same 8-bit mono format, and against reading the file
// alone. Prints the ratios at the end; the figure to watch is a 10-second 16-bit
// stereo 44100 Hz file converted to 11025 Hz (ours at least 3x SDL's speed and
// within 3x of the bare read).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mixer/wave_loader.h"
#include "platform/wave_file.h"
#include "recording_reporter.h"

namespace {

// One benchmarked file: its channels, rate, bit depth and length, plus sessionRate, the rate both
// loaders convert to. `path` stays empty until WriteFiles fills it.
struct Case {
  const char* name;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  double seconds;
  std::uint32_t sessionRate;
  std::string path;
};

// main registers each benchmark with a pointer into this vector, so it must not grow or shrink
// after registration or those pointers dangle.
std::vector<Case>& Cases() {
  static std::vector<Case> cases = {
      {"16bit_stereo_44100_to_11025_10s", 2, 44100, 16, 10.0, 11025, {}},
      {"16bit_mono_22050_to_22050_5s", 1, 22050, 16, 5.0, 22050, {}},
      {"8bit_mono_11025_to_44100_2s", 1, 11025, 8, 2.0, 44100, {}},
  };
  return cases;
}

// Low byte first, then high byte: the little-endian order WAVE samples are stored in.
void Put16(std::string& s, std::uint16_t v) { s.append({static_cast<char>(v), static_cast<char>(v >> 8)}); }

// A tone with some noise, so that no conversion meets only zeros.
std::string MakeWave(const Case& c) {
  // For the first case, 44100 × 10 = 441000 frames of 2 × 16 / 8 = 4 bytes, so 1764000 bytes are
  // reserved.
  const std::uint32_t frames = static_cast<std::uint32_t>(c.rate * c.seconds);
  const std::uint16_t align = static_cast<std::uint16_t>(c.channels * c.bits / 8);
  std::string data;
  data.reserve(static_cast<std::size_t>(frames) * align);
  std::uint32_t noise = 12345;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < c.channels; ++ch) {
      // A linear congruential step per sample. The top 16 bits give noise in [-0.1, 0.1), added to
      // a 0.6 sine, so |v| < 0.7. That keeps v × 32767 inside int16 and 128 + v × 127 inside
      // 0..255.
      noise = noise * 1103515245u + 12345u;
      const double v = std::sin(i * (440.0 + 110 * ch) * 2 * M_PI / c.rate) * 0.6 + ((noise >> 16) / 65536.0 - 0.5) * 0.2;
      if (c.bits == 16) Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)));
      else data.push_back(static_cast<char>(static_cast<int>(128 + v * 127)));
    }
  }
  // EncodeWave adds the header; the bytes are copied into a string so operator<< writes every
  // byte, zeros included.
  const std::vector<std::uint8_t> file =
      platform::EncodeWave(platform::PcmFormatOf(c.channels, c.rate, c.bits),
                           std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  return std::string(file.begin(), file.end());
}

void WriteFiles() {
  // The process id in the name keeps concurrent runs from sharing a directory.
  const auto dir = std::filesystem::temp_directory_path() / ("wavemix-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (Case& c : Cases()) {
    c.path = (dir / (std::string(c.name) + ".wav")).string();
    std::ofstream(c.path, std::ios::binary) << MakeWave(c);
  }
}

void RemoveFiles() {
  // The directory is recovered from the first case's path, so nothing is removed if WriteFiles
  // never ran.
  if (!Cases().empty() && !Cases()[0].path.empty())
    std::filesystem::remove_all(std::filesystem::path(Cases()[0].path).parent_path());
}

void OurLoader(benchmark::State& state, const Case* c) {
  platform::PcmFormat target;
  // Only the rate fields are set. avgBytesPerSec equal to the rate means one byte per frame,
  // matching the 8-bit mono the SDL path converts to.
  target.samplesPerSec = target.avgBytesPerSec = c->sessionRate;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Each iteration loads and converts the whole file. `bytes` keeps the converted length for the
    // out_bytes counter, which is the same on every iteration.
    wavemix::OwnedWave wave = wavemix::LoadWave(target, c->path.c_str());
    bytes = wave->header.length;
    std::uint8_t* samples = wave->header.data;
    benchmark::DoNotOptimize(samples);
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void SdlLoadAndConvert(benchmark::State& state, const Case* c) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    SDL_AudioSpec loaded;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // SDL_LoadWAV returns null on failure; the run is marked as an error, so the reporter records
    // no time for it.
    if (!SDL_LoadWAV(c->path.c_str(), &loaded, &buf, &len)) {
      state.SkipWithError(SDL_GetError());
      return;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, loaded.format, loaded.channels, loaded.freq, AUDIO_U8, 1, static_cast<int>(c->sessionRate)) < 0) {
      SDL_FreeWAV(buf);
      state.SkipWithError(SDL_GetError());
      return;
    }
    // SDL_ConvertAudio works in place and may grow the data, so the buffer holds len × len_mult
    // bytes. The result's size is len_cvt.
    cvt.len = static_cast<int>(len);
    cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<std::size_t>(len) * static_cast<std::size_t>(cvt.len_mult)));
    std::memcpy(cvt.buf, buf, len);
    SDL_FreeWAV(buf);
    SDL_ConvertAudio(&cvt);
    bytes = static_cast<std::size_t>(cvt.len_cvt);
    Uint8* converted = cvt.buf;
    benchmark::DoNotOptimize(converted);
    // Freed inside the loop, so each iteration pays for allocation, conversion and release, as the
    // loader does.
    SDL_free(converted);
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

// The floor: open the file, allocate a buffer of its size, read it, close.
void ReadFileOnly(benchmark::State& state, const Case* c) {
  for (auto _ : state) {
    const int fd = ::open(c->path.c_str(), O_RDONLY | O_CLOEXEC);
    // The size comes from seeking to the end. pread reads from offset 0, so the position lseek
    // leaves behind does not matter.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[static_cast<std::size_t>(size)]);
    if (::pread(fd, buf.get(), static_cast<std::size_t>(size), 0) != size) state.SkipWithError("short read");
    ::close(fd);
    benchmark::DoNotOptimize(buf.get());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The files must exist and their paths be set before any benchmark runs.
  WriteFiles();
  for (const Case& c : Cases()) {
    const std::string n = c.name;
    // These names are the keys RecordingReporter stores times under and the summary below looks
    // up.
    benchmark::RegisterBenchmark(("ours/" + n).c_str(), OurLoader, &c)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("sdl/" + n).c_str(), SdlLoadAndConvert, &c)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("read_only/" + n).c_str(), ReadFileOnly, &c)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  RemoveFiles();

  std::printf("\n%-36s %12s %12s\n", "file", "SDL / ours", "ours / read");
  for (const Case& c : Cases()) {
    const std::string n = c.name;
    auto& t = reporter.times;
    // A row is skipped when any of its three runs was filtered out or failed, since only
    // error-free iteration runs are recorded.
    if (!t.count("ours/" + n) || !t.count("sdl/" + n) || !t.count("read_only/" + n)) continue;
    // SDL / ours above 1 means ours is faster. Ours / read is how many bare reads one load costs.
    std::printf("%-36s %11.1fx %11.2fx\n", c.name, t["sdl/" + n] / t["ours/" + n], t["ours/" + n] / t["read_only/" + n]);
  }
  std::printf("(targets for the first file: SDL / ours >= 3, ours / read <= 3)\n");
  return 0;
}
