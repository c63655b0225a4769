#include "mixer/wave_loader.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "mixer/wave_convert.h"
#include "mixer/wavemix_internal.h"
#include "mixer/riff_file.h"

namespace wavemix {
namespace {

// Waves loaded and not yet freed; a wave handle is only used after it is found here.
std::unordered_set<const MixWave*>& LiveWaves() {
  static std::unordered_set<const MixWave*> live;
  return live;
}

constexpr std::uint32_t kWave = FourCC('W', 'A', 'V', 'E');
constexpr std::uint32_t kFmt = FourCC('f', 'm', 't', ' ');
constexpr std::uint32_t kData = FourCC('d', 'a', 't', 'a');

void ReadFormat(RiffFile& file, platform::PcmFormat& format) {
  std::uint8_t raw[16];
  if (file.Read(raw, sizeof raw) != sizeof raw) Fail("Failed to read format chunk");
  auto u16 = [&](int at) { return static_cast<std::uint16_t>(raw[at] | raw[at + 1] << 8); };
  auto u32 = [&](int at) { return static_cast<std::uint32_t>(u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16); };
  format.formatTag = u16(0);
  format.channels = u16(2);
  format.samplesPerSec = u32(4);
  format.avgBytesPerSec = u32(8);
  format.blockAlign = u16(12);
  format.bitsPerSample = u16(14);
}

}  // namespace

void WaveRecordDeleter::operator()(MixWave* wave) const {
  delete[] wave->header.data;
  delete wave;
}

bool IsLiveWave(const MixWave* wave) { return wave && LiveWaves().count(wave) != 0; }
bool WaveMixIsWave(const MixWave* wave) { return IsLiveWave(wave); }
std::size_t LiveWaveCount() { return LiveWaves().size(); }
void RegisterWave(MixWave* wave) { LiveWaves().insert(wave); }
void UnregisterWave(MixWave* wave) { LiveWaves().erase(wave); }
void DestroyWave(MixWave* wave) {
  UnregisterWave(wave);
  WaveRecordDeleter{}(wave);
}

OwnedWave LoadWave(const platform::PcmFormat& target, const char* fileName, const WaveBytes* bytes) {
  OwnedWave wave(new (std::nothrow) MixWave{});
  if (!wave) Fail(kOutOfMemoryText);

  RiffFile file;  // closes itself on every way out
  if (bytes)
    file.OpenMemory(bytes->data, bytes->size);
  else if (!file.Open(fileName))
    Fail(std::string("Failed to open wave file ") + fileName);

  RiffChunk riff, fmt, data;
  if (!file.DescendRiff(riff, kWave)) Fail("This is not a WAVE file");
  if (!file.DescendChunk(fmt, riff, kFmt)) Fail("WAVE file is corrupted");
  ReadFormat(file, wave->format);
  if (wave->format.formatTag != 1) Fail("The file is not a PCM file");
  file.Ascend(fmt);
  if (!file.DescendChunk(data, riff, kData)) Fail("WAVE file has no data chunk");
  if (data.size == 0) Fail("The data chunk has no data");
  // A chunk that claims more than the file holds cannot be read in full; finding
  // that out before allocating keeps a lying size field from costing gigabytes.
  if (file.Remaining() < data.size) Fail("Failed to read data chunk");
  // A depth the conversion refuses is refused now, before the samples are read:
  // the same error, without holding a file's worth of them first.
  if (!ConvertibleDepth(wave->format, target)) Fail("File format not supported");
  // A small file can still declare a conversion into gigabytes; it is refused
  // before anything is read or allocated for it.
  if (ConvertedSize(data.size, wave->format, target) > kMaxWaveBytes) Fail(kOutOfMemoryText);
  SampleBuffer samples = AllocateSamples(data.size);
  if (file.Read(samples.data.get(), samples.size) != samples.size) Fail("Failed to read data chunk");

  samples = ConvertSamples(std::move(samples), wave->format, target);
  file.Close();

  wave->header.data = samples.data.release();
  wave->header.length = static_cast<std::uint32_t>(samples.size);
  std::strncpy(wave->name, fileName, sizeof wave->name - 1);
  return wave;
}

MixWave* WaveMixOpenWave(HMixSession session, const char* fileName) try {
  MixSession& s = *CheckSession(session);
  currentSession = &s;
  if (platform::WaveOut().QueryFormat(s.deviceId, s.format) != platform::kWaveOk)
    Fail("The waveform device can\u00B4t play this format");
  OwnedWave wave = LoadWave(s.format, fileName ? fileName : "");
  RegisterWave(wave.get());  // a failed insert is out of memory, said at the boundary
  return wave.release();
} catch (...) {
  RethrowAsMixerError();
}

}  // namespace wavemix
