// The mixer session: creation from WAVEMIX.INI, the handle check, closing.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "mixer/wavemix_internal.h"
#include "mixer/profile.h"
#include "platform/wave_out.h"
#include "platform/window.h"

namespace wavemix {
namespace {

// Loaded with ProfileFile::Load from the configuration directory, so a missing or unreadable file
// leaves every setting below at its default.
constexpr const char* kSettingsFile = "WAVEMIX.INI";
// An explicit WaveBlockLen is clamped into 512..4096; the length derived from the rate is only
// capped at 4096.
constexpr std::int32_t kMinBlockLength = 512;
constexpr std::int32_t kMaxBlockLength = 4096;  // the data area of an output block

// Live sessions, so that a closed session's handle is recognised as such without
// reading the freed record. Only the GUI thread touches it.
std::unordered_set<const MixSession*>& LiveSessions() {
  // A function-local static is built on first use, so the set exists even when a session is
  // checked before any is made.
  static std::unordered_set<const MixSession*> live;
  return live;
}

// Only its address matters: every channel slot holds this pointer while closed, and ChannelClosed
// hands it out for comparison.
PlayNode closedMarker;

// Made at start-up: once memory has run out, building the message could fail
// too, while copying a made exception cannot.
const EWaveMixError outOfMemory(kOutOfMemoryText);

// The INI stores rates as short codes: 22 gives 22050, 44 gives 44100, and 11, 8 or any other
// value gives 11025.
std::int32_t RateFromCode(int code) {
  switch (code) {
    case 22: return 22050;
    case 44: return 44100;
    default: return 11025;  // 11 and anything unknown
  }
}

// Owns a half-made session until initialisation succeeds; a refusal frees it and
// leaves the unit without a session.
class PendingSession {
 public:
  // The record is live and current from the start, so a Fail during initialisation runs the
  // destructor, which removes and frees it.
  explicit PendingSession(MixSession* s) : s_(s) {
    LiveSessions().insert(s_);
    currentSession = s_;
  }
  ~PendingSession() {
    if (!s_) return;
    LiveSessions().erase(s_);
    currentSession = nullptr;
    delete s_;
  }
  // Hands ownership to the caller; the destructor then finds null and leaves the session
  // registered.
  MixSession* Release() { return std::exchange(s_, nullptr); }

 private:
  MixSession* s_;
};

}  // namespace

MixSession* currentSession = nullptr;

PlayNode* ChannelClosed() { return &closedMarker; }

void Fail(const std::string& message) { throw EWaveMixError(message); }

// Must run inside a catch handler. Mixer errors pass through, allocation and length errors become
// the prebuilt out-of-memory error, and other std::exceptions keep only their message; anything
// else propagates unchanged.
void RethrowAsMixerError() {
  try {
    throw;
  } catch (const EWaveMixError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw outOfMemory;
  } catch (const std::length_error&) {
    throw outOfMemory;
  } catch (const std::exception& e) {
    throw EWaveMixError(e.what());
  }
}

bool IsLiveSession(const MixSession* session) { return session && LiveSessions().count(session) != 0; }
std::size_t LiveSessionCount() { return LiveSessions().size(); }

// Set membership is checked first, so a freed handle is rejected without its magic fields ever
// being read.
MixSession* CheckSession(HMixSession session) {
  if (!IsLiveSession(session) || session->magic1 != kSessionMagic || session->magic2 != kSessionMagic)
    Fail(kInvalidSessionText);
  return session;
}

// A rate of 0 means taking the rate from the settings; the function-try-block routes every
// exception through RethrowAsMixerError.
HMixSession WaveMixInit(std::uint32_t samplesPerSec) try {
  if (samplesPerSec != 0 && samplesPerSec != 11025 && samplesPerSec != 22050 && samplesPerSec != 44100)
    Fail("Invalid sample rate: use 11025, 22050 or 44100");
  // Registration failure is tolerated when the class already exists or no error code was set.
  if (!platform::RegisterWindowClass(kCallbackClassName, &CallbackWindowProc)) {
    std::uint32_t code = platform::LastError();
    if (code != platform::kErrorClassAlreadyExists && code != 0) Fail("Error registering class #" + std::to_string(code));
  }
  // Only one session may exist, since PendingSession installs each new one as currentSession.
  if (currentSession) Fail("Session already initialized");
  InitPlayNodes();

  platform::WaveOutSystem& waveOut = platform::WaveOut();
  const std::uint32_t deviceCount = waveOut.DeviceCount();
  if (deviceCount == 0) Fail("No wave output devices available");

  // A nothrow allocation, so running out of memory raises the mixer's own error rather than
  // std::bad_alloc.
  MixSession* record = new (std::nothrow) MixSession{};
  if (!record) Fail(kOutOfMemoryText);
  PendingSession pending(record);
  MixSession& s = *record;

  s.magic1 = s.magic2 = kSessionMagic;
  std::fill(std::begin(s.channels), std::end(s.channels), ChannelClosed());
  s.format = platform::PcmFormat{};  // PCM, mono, 11025, 8 bits

  const ProfileFile settings = ProfileFile::Load(kSettingsFile);
  // The "default" section only supplies the defaults of the device's own keys.
  const int defaultRemix = settings.GetInt("default", "Remix", 1);
  const int defaultGoodWavePos = settings.GetInt("default", "GoodWavePos", 0);
  const int defaultWaveBlocks = settings.GetInt("default", "WaveBlocks", 3);
  // The mask rounds down to a multiple of four within 16 bits: 1027 gives 1024.
  const int defaultBlockLength = settings.GetInt("default", "WaveBlockLen", 0) & 0xFFFC;
  const int defaultRateCode = settings.GetInt("default", "SamplesPerSec", 11);

  s.deviceId = settings.GetInt("general", "WaveOutDevice", 0);
  // A device number that is too large falls back to the wave mapper.
  if (s.deviceId >= static_cast<std::int32_t>(deviceCount)) s.deviceId = platform::kWaveMapper;

  platform::WaveOutCaps caps;
  if (waveOut.Caps(s.deviceId, caps) != platform::kWaveOk) caps = platform::WaveOutCaps{"Unknown Device", 0};
  // Truncated to fit deviceName with its terminator; this truncated name is both the INI section
  // and the "not compatible" key.
  const std::string deviceName = caps.productName.substr(0, sizeof s.deviceName - 1);

  if (caps.support & platform::kWaveCapsSync)
    Fail(deviceName + " is a syncronous (blocking) " +
         "wave output device.  This will not permit audio to play while other " + "applications are running");
  if (settings.GetInt("not compatible", deviceName, 0) != 0)
    Fail(deviceName + " is not compatible with " + "the realtime wavemixer");

  std::memcpy(s.deviceName, deviceName.c_str(), deviceName.size() + 1);
  const std::string& section = deviceName;

  // Only Remix=2 selects DelayRemix; any other value selects ResetRemix.
  s.remixProc = settings.GetInt(section, "Remix", defaultRemix) == 2 ? &DelayRemix : &ResetRemix;
  s.goodWavePos = static_cast<std::uint8_t>(settings.GetInt(section, "GoodWavePos", defaultGoodWavePos));
  s.blockCount = std::clamp(settings.GetInt(section, "WaveBlocks", defaultWaveBlocks), 2, 6);
  s.format.samplesPerSec =
      samplesPerSec ? samplesPerSec
                    : static_cast<std::uint32_t>(RateFromCode(settings.GetInt(section, "SamplesPerSec", defaultRateCode)));
  // With 8-bit samples, bytes per second are channels times rate.
  s.format.avgBytesPerSec = s.format.channels * s.format.samplesPerSec;

  // The device's own WaveBlockLen wins, then the default section's, then one derived from the
  // rate: 11025 gives 2048, while 22050 and 44100 both give 4096.
  if (int v = settings.GetInt(section, "WaveBlockLen", 0); v != 0)
    s.blockLength = std::clamp(v, kMinBlockLength, kMaxBlockLength);
  else if (defaultBlockLength != 0)
    s.blockLength = std::clamp(defaultBlockLength, kMinBlockLength, kMaxBlockLength);
  else
    s.blockLength = std::min<std::int32_t>(static_cast<std::int32_t>(s.format.samplesPerSec / 11025) * 2048, kMaxBlockLength);

  return pending.Release();
} catch (...) {
  RethrowAsMixerError();
}

MixSettings WaveMixGetSettings(HMixSession session) try {
  const MixSession& s = *CheckSession(session);
  MixSettings settings;
  settings.deviceId = s.deviceId;
  settings.deviceName = s.deviceName;
  settings.samplesPerSec = s.format.samplesPerSec;
  settings.blockLength = s.blockLength;
  settings.blockCount = s.blockCount;
  // Only the exact value 1 counts; any other GoodWavePos reads as false.
  settings.positionFromDevice = s.goodWavePos == 1;
  settings.delayRemix = s.remixProc == &DelayRemix;
  return settings;
} catch (...) {
  RethrowAsMixerError();
}

void WaveMixCloseSession(HMixSession session) try {
  MixSession* s = CheckSession(session);
  // Made current so the activate and close-channel calls act on this session.
  currentSession = s;
  WaveMixActivate(s, false);
  WaveMixCloseChannel(s, 0, mixFlushAll);
  LiveSessions().erase(s);
  // Cleared magic and removal from the live set make any later use of this handle fail the check.
  s->magic1 = s->magic2 = 0;
  currentSession = nullptr;
  delete s;
} catch (...) {
  RethrowAsMixerError();
}

}  // namespace wavemix
