// Small fixtures for the mixer tests: WAVE bytes built in the test, a private
// temporary directory, and a headless platform with a fresh mixer session.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "mixer/wavemix.h"
#include "platform/headless/headless_backend.h"

namespace wavemix::test {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint16_t v);
void Put32(Bytes& b, std::uint32_t v);
void PutId(Bytes& b, const char* id);

// A chunk: id, size (the real one unless `claimedSize` is given), data, pad byte.
Bytes Chunk(const char* id, const Bytes& data, std::int64_t claimedSize = -1);
// A RIFF chunk of `form` holding `chunks` back to back.
Bytes Riff(const char* form, std::initializer_list<Bytes> chunks, std::int64_t claimedSize = -1);
// The 16 bytes of a PCM "fmt " chunk's data.
Bytes FmtData(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
// A complete PCM WAVE file.
Bytes Wav(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data);
// Little-endian 16-bit samples as bytes.
// What SDL's disk driver wrote for the shared audio output (float stereo): the
// left channel, and whether every frame had the same on both sides.
std::vector<float> DiskOutputLeft(const std::string& path, bool* sidesEqual = nullptr);

Bytes Samples16(std::initializer_list<std::int16_t> samples);

// The text of the EWaveMixError that `call` raises, or "(no error)".
std::string ErrorText(const std::function<void()>& call);

// Runs the procedures of the messages posted so far.
void DispatchPostedMessages();

// A directory removed again when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string Write(const std::string& name, const Bytes& bytes) const;
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Things at a path that a reader must refuse without waiting for them, as a
// stray entry in a media or settings folder can be.
enum class NotARegularFile { kFifo, kDirectory, kUnreadable };
constexpr NotARegularFile kNotARegularFile[] = {NotARegularFile::kFifo, NotARegularFile::kDirectory,
                                                NotARegularFile::kUnreadable};
const char* Describe(NotARegularFile kind);
// Makes one at `path`. The unreadable one is a regular file holding `content`
// (something the reader would accept) with no permissions at all.
void Make(NotARegularFile kind, const std::filesystem::path& path, const Bytes& content);
// Whether permissions stop this process from reading (they do not stop root).
bool PermissionsApply();

// Runs `call`. Should it still be running after ten seconds, it is taken to be
// waiting in open() for a writer of the FIFO at `fifo`: a writer is opened to
// release it, so that the test fails instead of hanging, and the result is false.
bool RunsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& call);

// Points the configuration directory somewhere for the object's life.
class ScopedConfigDir {
 public:
  explicit ScopedConfigDir(const std::filesystem::path& dir);
  ~ScopedConfigDir();

 private:
  std::string old_;
  bool hadOld_ = false;
};

// A headless platform and an empty configuration directory for every test; a
// session is made on request and closed, with the waves the test loaded, at the end.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the headless backend with these devices (before Init).
  void UseDevices(std::vector<platform::VirtualWaveOut::DeviceConfig> devices);
  void WriteSettings(const std::string& ini) { config_.Write("WAVEMIX.INI", ini); }
  HMixSession Init();
  // Loads a wave built in the test through the mixer's loader.
  MixWave* Load(const Bytes& wavFile, const std::string& name = "w.wav");
  // A loaded wave of `n` bytes at the session's rate.
  MixWave* WaveOfLength(std::size_t n);
  void Free(MixWave* wave);

  TempDir config_;
  TempDir files_;
  HMixSession session_ = nullptr;
  std::vector<MixWave*> waves_;

 private:
  std::unique_ptr<ScopedConfigDir> configScope_;
};

}  // namespace wavemix::test
