/*
 * Helpers shared by the mixer tests. Byte builders assemble little-endian RIFF/WAVE files,
 * including ones whose sizes lie. TempDir and ScopedConfigDir give each test its own files and its
 * own config directory through the environment. The MixerTest fixture installs a headless backend
 * with virtual wave devices, loads waves through the mixer and, on teardown, releases what a test
 * left: waves first, then the session, then the backend and the config scope. SetUp must run
 * before Init or Load, since both need the backend and config directory in place.
 */
#include "tests/mixer/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>

#include "mixer/wave_loader.h"
#include "mixer/wavemix_internal.h"
#include "platform/backend.h"
#include "platform/event_loop.h"
#include "mixer/profile.h"
#include "platform/wave_file.h"

namespace wavemix::test {

// Returns the text of an EWaveMixError thrown by call, or "(no error)" if call returns; any other
// exception passes through to the caller.
std::string ErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const EWaveMixError& e) {
    return e.what();
  }
  return "(no error)";
}


// Low byte first, so 0x1234 becomes 34 12.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}
void PutId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A negative claimedSize means the real data size; any other value is written as given, cut to 32
// bits, whether or not it matches. Odd-length data gets a pad byte that the size field does not
// count: 5 bytes of data give a size of 5 and a 6-byte body.
Bytes Chunk(const char* id, const Bytes& data, std::int64_t claimedSize) {
  Bytes b;
  PutId(b, id);
  Put32(b, static_cast<std::uint32_t>(claimedSize < 0 ? static_cast<std::int64_t>(data.size()) : claimedSize));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2) b.push_back(0);
  return b;
}

// The RIFF size covers the form id plus all chunks unless claimedSize overrides it, as in Chunk.
Bytes Riff(const char* form, std::initializer_list<Bytes> chunks, std::int64_t claimedSize) {
  Bytes body;
  PutId(body, form);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("RIFF", body, claimedSize);
}

Bytes FmtData(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  // Block align is channels × bits / 8 and the byte rate is rate × align. For example, 2 channels
  // of 16 bits at 44100 give align 4 and 176400. The integer division turns mono 12-bit into align
  // 1.
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  Put32(b, rate * align);
  Put16(b, align);
  Put16(b, bits);
  return b;
}

Bytes Wav(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data) {
  return platform::EncodeWave(platform::PcmFormatOf(channels, rate, bits), data);
}

Bytes Samples16(std::initializer_list<std::int16_t> samples) {
  Bytes b;
  for (std::int16_t s : samples) Put16(b, static_cast<std::uint16_t>(s));
  return b;
}

void DispatchPostedMessages() {
  while (platform::Loop().Step(false)) {
  }
}

TempDir::TempDir() {
  // The process id keeps names apart between concurrent test processes, and the counter keeps them
  // apart within one.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("wavemix-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}
TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}
std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  std::filesystem::path p = path_ / name;
  // A file that cannot be opened is not reported; the path is returned anyway.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}
std::string TempDir::Write(const std::string& name, const std::string& text) const {
  return Write(name, Bytes(text.begin(), text.end()));
}

const char* Describe(NotARegularFile kind) {
  switch (kind) {
    case NotARegularFile::kFifo: return "a FIFO";
    case NotARegularFile::kDirectory: return "a directory";
    case NotARegularFile::kUnreadable: return "a file without read permission";
  }
  return "?";
}

void Make(NotARegularFile kind, const std::filesystem::path& path, const Bytes& content) {
  switch (kind) {
    case NotARegularFile::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
      return;
    case NotARegularFile::kDirectory:
      ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
      return;
    // Root ignores the cleared permission bits, which is what PermissionsApply checks.
    case NotARegularFile::kUnreadable:
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
      ASSERT_EQ(::chmod(path.c_str(), 0), 0) << path;
      return;
  }
}

bool PermissionsApply() { return ::geteuid() != 0; }

// Runs call on another thread. If call has not finished after 10 seconds, it is taken to be
// blocked opening the FIFO for reading. Opening and closing a non-blocking writer releases it, and
// the result is false. done.get rethrows anything call threw.
bool RunsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& call) {
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    done.get();
    return true;
  }
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  done.get();
  return false;
}

ScopedConfigDir::ScopedConfigDir(const std::filesystem::path& dir) {
  // Keeps the earlier value so that the destructor can restore it, or unset the variable if there
  // was none.
  if (const char* old = std::getenv(wavemix::kConfigDirVariable)) old_ = old, hadOld_ = true;
  ::setenv(wavemix::kConfigDirVariable, dir.c_str(), 1);
}
ScopedConfigDir::~ScopedConfigDir() {
  if (hadOld_)
    ::setenv(wavemix::kConfigDirVariable, old_.c_str(), 1);
  else
    ::unsetenv(wavemix::kConfigDirVariable);
}

void MixerTest::SetUp() {
  configScope_ = std::make_unique<ScopedConfigDir>(config_.path());
  UseDevices({platform::VirtualWaveOut::DeviceConfig{}});
}

void MixerTest::TearDown() {
  for (MixWave* w : waves_) {
    if (!IsLiveWave(w)) continue;
    // Freed through the live session, each wave's record is released by the mixer itself.
    if (IsLiveSession(session_)) {
      WaveMixFreeWave(session_, w);
    } else {  // waves outlive their session; release them the way the mixer does
      UnregisterWave(w);
      WaveRecordDeleter{}(w);
    }
  }
  if (IsLiveSession(session_)) WaveMixCloseSession(session_);
  // A test that failed half-way must not leave a session to the next one.
  if (currentSession) WaveMixCloseSession(currentSession);
  deviceOwner = nullptr;
  platform::Uninstall();
  configScope_.reset();
}

void MixerTest::UseDevices(std::vector<platform::VirtualWaveOut::DeviceConfig> devices) {
  if (platform::Installed()) platform::Uninstall();
  platform::HeadlessOptions options;
  options.wave.devices = std::move(devices);
  platform::Install(std::make_unique<platform::HeadlessBackend>(std::move(options)));
}

HMixSession MixerTest::Init() {
  session_ = WaveMixInit();
  return session_;
}

MixWave* MixerTest::Load(const Bytes& wavFile, const std::string& name) {
  std::string path = files_.Write(name, wavFile);
  MixWave* w = WaveMixOpenWave(session_, path.c_str());
  waves_.push_back(w);
  return w;
}

MixWave* MixerTest::WaveOfLength(std::size_t n) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i);
  // Uses the session's own rate, so session_ must already exist. The bytes count 0, 1, 2… and wrap
  // at 256.
  return Load(Wav(1, session_->format.samplesPerSec, 8, data), "len" + std::to_string(n) + ".wav");
}

void MixerTest::Free(MixWave* wave) {
  WaveMixFreeWave(session_, wave);
  waves_.erase(std::remove(waves_.begin(), waves_.end(), wave), waves_.end());
}

// Reads the file as interleaved float stereo and returns the left side. Trailing bytes short of a
// float, and a final unpaired float, are dropped. sidesEqual ends false as soon as any pair
// differs.
std::vector<float> DiskOutputLeft(const std::string& path, bool* sidesEqual) {
  std::ifstream f(path, std::ios::binary);
  const Bytes raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> stereo(raw.size() / sizeof(float));
  std::memcpy(stereo.data(), raw.data(), stereo.size() * sizeof(float));
  std::vector<float> left;
  if (sidesEqual) *sidesEqual = true;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    left.push_back(stereo[i]);
    if (sidesEqual && stereo[i] != stereo[i + 1]) *sidesEqual = false;
  }
  return left;
}

}  // namespace wavemix::test
