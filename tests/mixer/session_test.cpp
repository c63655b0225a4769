// WaveMixInit: settings from WAVEMIX.INI, device choice and refusals; closing
// and the handle check.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "mixer/wavemix_internal.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

using Session = MixerTest;

// Returns the mixer error's text. If WaveMixInit succeeds, the handle is dropped without being
// closed, and only "(created)" shows that it happened.
std::string InitError() {
  try {
    WaveMixInit();
  } catch (const EWaveMixError& e) {
    return e.what();
  }
  return "(created)";
}

// Only the name is set. Flags such as synchronous and capsFail keep their defaults unless a test
// changes them.
platform::VirtualWaveOut::DeviceConfig Device(const char* name) {
  platform::VirtualWaveOut::DeviceConfig d;
  d.name = name;
  return d;
}

TEST_F(Session, ResolvesTheSettings) {
  // Rate is checked against both samplesPerSec and avgBytesPerSec, because the session's format is
  // 8-bit mono with one byte per frame.
  const struct {
    const char* name;
    const char* ini;
    std::int32_t deviceId, rate, blockLength, blockCount, goodWavePos;
    bool delayRemix;
  } cases[] = {
      {"no settings file", nullptr, 0, 11025, 2048, 3, 0, false},
      {"device beyond the list is the mapper", "[general]\nWaveOutDevice=5\n", -1, 11025, 2048, 3, 0, false},
      {"second device", "[general]\nWaveOutDevice=1\n", 1, 11025, 2048, 3, 0, false},
      {"negative device stays", "[general]\nWaveOutDevice=-3\n", -3, 11025, 2048, 3, 0, false},
      {"device block length below the range", "[Dev A]\nWaveBlockLen=100\n", 0, 11025, 512, 3, 0, false},
      {"device block length above the range", "[Dev A]\nWaveBlockLen=5000\n", 0, 11025, 4096, 3, 0, false},
      {"device block length kept as given", "[Dev A]\nWaveBlockLen=1023\n", 0, 11025, 1023, 3, 0, false},
      {"default block length rounded down to 4", "[default]\nWaveBlockLen=1023\n", 0, 11025, 1020, 3, 0, false},
      {"default block length cut to 16 bits", "[default]\nWaveBlockLen=66560\n", 0, 11025, 1024, 3, 0, false},
      {"default block length below the range", "[default]\nWaveBlockLen=4\n", 0, 11025, 512, 3, 0, false},
      {"default block length of 3 ANDs to 0", "[default]\nWaveBlockLen=3\n", 0, 11025, 2048, 3, 0, false},
      {"device block length wins over default", "[default]\nWaveBlockLen=1024\n[Dev A]\nWaveBlockLen=600\n", 0, 11025, 600, 3, 0, false},
      {"rate code 44", "[Dev A]\nSamplesPerSec=44\n", 0, 44100, 4096, 3, 0, false},
      {"rate code 22", "[Dev A]\nSamplesPerSec=22\n", 0, 22050, 4096, 3, 0, false},
      {"a rate is not a code", "[Dev A]\nSamplesPerSec=22050\n", 0, 11025, 2048, 3, 0, false},
      {"rate code from default only", "[default]\nSamplesPerSec=22\n", 0, 22050, 4096, 3, 0, false},
      {"rate 44 with a block length", "[default]\nSamplesPerSec=44\nWaveBlockLen=2000\n", 0, 44100, 2000, 3, 0, false},
      {"one block is two", "[Dev A]\nWaveBlocks=1\n", 0, 11025, 2048, 2, 0, false},
      {"nine blocks are six", "[Dev A]\nWaveBlocks=9\n", 0, 11025, 2048, 6, 0, false},
      {"blocks from default", "[default]\nWaveBlocks=5\n", 0, 11025, 2048, 5, 0, false},
      {"remix 2 in default only", "[default]\nRemix=2\n", 0, 11025, 2048, 3, 0, true},
      {"device remix overrides default", "[default]\nRemix=2\n[Dev A]\nRemix=1\n", 0, 11025, 2048, 3, 0, false},
      {"remix 3 is the reset strategy", "[Dev A]\nRemix=3\n", 0, 11025, 2048, 3, 0, false},
      {"good position from the device", "[Dev A]\nGoodWavePos=1\n", 0, 11025, 2048, 3, 1, false},
      {"good position keeps its low byte", "[default]\nGoodWavePos=257\n", 0, 11025, 2048, 3, 1, false},
      {"names match in any case", "[GENERAL]\nwaveoutdevice=1\n[dEV b]\nSAMPLESPERSEC=22\n", 1, 22050, 4096, 3, 0, false},
      {"the default section is not a device section", "[default]\nWaveOutDevice=1\n", 0, 11025, 2048, 3, 0, false},
      {"the other device's section is not read", "[Dev B]\nSamplesPerSec=44\n", 0, 11025, 2048, 3, 0, false},
      {"second device reads its own section", "[general]\nWaveOutDevice=1\n[Dev B]\nWaveBlocks=4\n", 1, 11025, 2048, 4, 0, false},
      {"garbage file", "\x01\x02garbage\n=\n[[[\n", 0, 11025, 2048, 3, 0, false},
  };
  // The rows show how the settings resolve. An id of 5 is past the two devices and becomes -1, but
  // a negative id is kept. A [Dev A] block length is clamped to 512..4096 as given. A [default]
  // one is first ANDed down to a multiple of 4 within 16 bits: 1023 gives 1020, 66560 (65536 +
  // 1024) gives 1024, and 3 gives 0 and so falls back to the rate's default. Block counts are
  // clamped to 2..6.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the devices on every row keeps Dev A as id 0 and Dev B as id 1. Removing the file
    // stops a nullptr row from reading the previous row's settings.
    UseDevices({Device("Dev A"), Device("Dev B")});
    std::filesystem::remove(config_.path() / "WAVEMIX.INI");
    if (c.ini) WriteSettings(c.ini);
    // The settings are read again on each creation. Each row closes its session at the end,
    // because only one session may exist at a time.
    MixSession* s = Init();
    EXPECT_EQ(s->deviceId, c.deviceId);
    EXPECT_EQ(s->format.samplesPerSec, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(s->format.avgBytesPerSec, static_cast<std::uint32_t>(c.rate));
    // Only the codes 22 and 44 change the rate, and both raise the default block length to 4096.
    // An explicit block length still wins (2000 at 44100).
    EXPECT_EQ(s->blockLength, c.blockLength);
    EXPECT_EQ(s->blockCount, c.blockCount);
    // Only the low byte of GoodWavePos is kept, so 257 gives 1.
    EXPECT_EQ(s->goodWavePos, c.goodWavePos);
    // Remix 2 selects DelayRemix. Any other value, including 3 and a device section's 1 overriding
    // a default 2, gives ResetRemix.
    EXPECT_EQ(s->remixProc, c.delayRemix ? &DelayRemix : &ResetRemix);
    // What a caller is told is what the session runs with.
    const MixSettings told = WaveMixGetSettings(s);
    EXPECT_EQ(told.deviceId, c.deviceId);
    EXPECT_EQ(told.deviceName, std::string(s->deviceName));
    EXPECT_EQ(told.samplesPerSec, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(told.blockLength, c.blockLength);
    EXPECT_EQ(told.blockCount, c.blockCount);
    // The public flag is true exactly when goodWavePos is 1.
    EXPECT_EQ(told.positionFromDevice, c.goodWavePos == 1);
    EXPECT_EQ(told.delayRemix, c.delayRemix);
    WaveMixCloseSession(s);
  }
}

// A nonzero rate passed to WaveMixInit replaces the settings' rate, while 0 leaves it to the
// settings. A block length the settings leave open follows the final rate: 44100 gives 4096. An
// explicit WaveBlockLen and WaveBlocks stay as given.
TEST_F(Session, ARateGivenAtCreationTakesThePlaceOfTheSettingsRate) {
  const struct {
    const char* ini;
    std::uint32_t asked, rate;
    std::int32_t blockLength;
  } cases[] = {
      {nullptr, 0, 11025, 2048},
      {nullptr, 44100, 44100, 4096},  // the block length the settings leave open follows the rate
      {"[default]\nSamplesPerSec=44\n", 11025, 11025, 2048},
      {"[default]\nWaveBlockLen=1000\nWaveBlocks=5\n", 22050, 22050, 1000},  // the rest stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + (c.ini ? c.ini : " without settings"));
    std::filesystem::remove(config_.path() / "WAVEMIX.INI");
    if (c.ini) WriteSettings(c.ini);
    HMixSession s = WaveMixInit(c.asked);
    const MixSettings told = WaveMixGetSettings(s);
    EXPECT_EQ(told.samplesPerSec, c.rate);
    EXPECT_EQ(s->format.avgBytesPerSec, c.rate);
    EXPECT_EQ(told.blockLength, c.blockLength);
    WaveMixCloseSession(s);
  }
  // Each rate outside the three listed is refused with the same text, and a normal creation
  // succeeds right after it.
  for (std::uint32_t wrong : {8000u, 11u, 48000u}) {
    EXPECT_EQ(ErrorText([&] { WaveMixInit(wrong); }), "Invalid sample rate: use 11025, 22050 or 44100") << wrong;
    WaveMixCloseSession(WaveMixInit());  // the refusal left no session behind
  }
}

// Each non-regular-file kind at the settings path must give exactly the built-in defaults, even
// though the bytes written would change five settings.
TEST_F(Session, SettingsThatAreNotARegularFileGiveTheDefaults) {
  const std::filesystem::path ini = config_.path() / "WAVEMIX.INI";
  const std::string settings = "[default]\nSamplesPerSec=44\nWaveBlocks=5\nRemix=2\nGoodWavePos=1\n";
  for (NotARegularFile kind : kNotARegularFile) {
    SCOPED_TRACE(Describe(kind));
    if (kind == NotARegularFile::kUnreadable && !PermissionsApply()) continue;  // root reads it anyway
    std::filesystem::remove_all(ini);
    Make(kind, ini, Bytes(settings.begin(), settings.end()));
    MixSession* s = nullptr;
    std::string error = "(not run)";
    // The call to Init runs inside RunsWithoutAWriter, which must report true.
    EXPECT_TRUE(RunsWithoutAWriter(ini, [&] { error = ErrorText([&] { s = Init(); }); }));
    // Asserting here stops the row before s is dereferenced if Init failed.
    ASSERT_EQ(error, "(no error)");
    // Exactly as without a file.
    EXPECT_EQ(s->deviceId, 0);
    EXPECT_EQ(s->format.samplesPerSec, 11025u);
    EXPECT_EQ(s->blockLength, 2048);
    EXPECT_EQ(s->blockCount, 3);
    EXPECT_EQ(s->goodWavePos, 0);
    EXPECT_EQ(s->remixProc, &ResetRemix);
    WaveMixCloseSession(s);
  }
}

// The virtual wave output, except that one of its calls throws as a library
// under memory pressure (or otherwise broken) might.
class ThrowingWaveOut final : public platform::WaveOutSystem {
 public:
  // Wraps an existing wave output system and runs raise_ before the call whose name equals call_.
  // Every call is then forwarded to the inner system.
  ThrowingWaveOut(platform::WaveOutSystem& inner, std::string call, std::function<void()> raise)
      : inner_(inner), call_(std::move(call)), raise_(std::move(raise)) {}
  // The comma operator runs Maybe first and discards its void result, so a throw happens before
  // the inner call is reached.
  std::uint32_t DeviceCount() override { return Maybe("DeviceCount"), inner_.DeviceCount(); }
  std::uint32_t Caps(int id, platform::WaveOutCaps& caps) override { return Maybe("Caps"), inner_.Caps(id, caps); }
  std::uint32_t QueryFormat(int id, const platform::PcmFormat& f) override {
    return Maybe("QueryFormat"), inner_.QueryFormat(id, f);
  }
  std::uint32_t Open(int id, const platform::PcmFormat& f, platform::WindowHandle w,
                     std::unique_ptr<platform::WaveOutDevice>& device) override {
    return Maybe("Open"), inner_.Open(id, f, w, device);
  }

 private:
  // Compares string contents. A call_ that names none of the four calls never throws.
  void Maybe(const char* call) {
    if (call_ == call) raise_();
  }
  platform::WaveOutSystem& inner_;
  std::string call_;
  std::function<void()> raise_;
};

// The headless platform with that wave output.
class BackendWithThrowingWaveOut final : public platform::Backend {
 public:
  // wave_ is built from inner_.WaveOut(). This depends on inner_ being declared before wave_ and
  // therefore constructed first.
  BackendWithThrowingWaveOut(std::string call, std::function<void()> raise)
      : wave_(inner_.WaveOut(), std::move(call), std::move(raise)) {}
  std::uint32_t NowMs() override { return inner_.NowMs(); }
  void SleepMs(std::uint32_t ms) override { inner_.SleepMs(ms); }
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override { return inner_.WaitForEvents(deadline); }
  void Wake() override { inner_.Wake(); }
  void TakeInput(std::vector<platform::InputEvent>& out) override { inner_.TakeInput(out); }
  void WindowShown(platform::TopLevelWindow& w) override { inner_.WindowShown(w); }
  void WindowClosed(platform::TopLevelWindow& w) override { inner_.WindowClosed(w); }
  void Present(platform::TopLevelWindow& w, platform::Rect damaged) override { inner_.Present(w, damaged); }
  platform::ScreenSize Screen() override { return inner_.Screen(); }
  platform::FontEngine& Fonts() override { return inner_.Fonts(); }
  // This is the only override that differs from the headless backend; every other call passes
  // straight through.
  platform::WaveOutSystem& WaveOut() override { return wave_; }
  platform::Sequencer& Music() override { return inner_.Music(); }

 private:
  platform::HeadlessBackend inner_;
  ThrowingWaveOut wave_;
};

// Each row installs a backend in which one named wave call throws, then creates a session,
// activates it, and opens and frees a wave. bad_alloc and length_error must both become the
// mixer's out-of-memory error. A system_error must keep its own text. Any other exception reaching
// this level fails the row.
TEST_F(Session, OnlyMixerErrorsLeaveTheMixer) {
  const std::string outOfMemory = kOutOfMemoryText;
  const struct {
    const char* name;
    const char* call;  // the platform call that throws
    std::function<void()> raise;
    std::string message;
  } cases[] = {
      {"allocation failing in the device query", "Caps", [] { throw std::bad_alloc(); }, outOfMemory},
      {"a container asked for too much", "DeviceCount", [] { throw std::length_error("vector::reserve"); },
       outOfMemory},
      {"allocation failing while the device opens", "Open", [] { throw std::bad_alloc(); }, outOfMemory},
      {"allocation failing in the format query", "QueryFormat", [] { throw std::bad_alloc(); }, outOfMemory},
      {"a system error keeps its text", "Open",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "audio thread"); },
       std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "audio thread").what()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's backend is removed before the throwing one is installed.
    platform::Uninstall();
    platform::Install(std::make_unique<BackendWithThrowingWaveOut>(c.call, c.raise));
    MixSession* s = nullptr;
    std::string error;
    try {
      s = WaveMixInit();
      WaveMixActivate(s, true);
      // Activation and the wave open and free carry the run past creation, so a throw from a call
      // made after WaveMixInit is reached too.
      WaveMixFreeWave(s, WaveMixOpenWave(s, files_.Write("a.wav", Wav(1, 11025, 8, {1, 2})).c_str()));
      error = "(no error)";
    } catch (const EWaveMixError& e) {
      error = e.what();
    } catch (const std::exception& e) {
      // The prefix turns a stray exception into a readable mismatch instead of ending the test.
      error = std::string("not a mixer error: ") + e.what();
    }
    EXPECT_EQ(error, c.message);
    // Whatever failed left nothing half-made behind.
    if (s) {
      // A surviving session owns the device exactly when it reports itself active. A failed
      // activation must leave both unset.
      EXPECT_EQ(deviceOwner == s, s->active == 1);
      WaveMixCloseSession(s);
    }
    // These globals must be clear after every row, whether or not a session was made.
    EXPECT_EQ(currentSession, nullptr);
    EXPECT_EQ(deviceOwner, nullptr);
  }
}

// A new session has both guard words set, every channel closed, and position 0. Its format is
// 8-bit mono PCM (tag 1), and it carries the virtual device's name. It becomes the current session
// and takes no play nodes from the pool.
TEST_F(Session, StartsClosedAndInactiveInTheOutputFormat) {
  MixSession* s = Init();
  EXPECT_EQ(s->magic1, kSessionMagic);
  EXPECT_EQ(s->magic2, kSessionMagic);
  for (int c = 0; c < kChannelCount; ++c) EXPECT_TRUE(IsClosed(*s, c));
  EXPECT_EQ(s->openChannelCount, 0);
  EXPECT_EQ(s->active, 0);
  EXPECT_EQ(s->mixPosition, 0);
  EXPECT_EQ(s->format.formatTag, 1);
  EXPECT_EQ(s->format.channels, 1);
  EXPECT_EQ(s->format.bitsPerSample, 8);
  EXPECT_EQ(s->format.blockAlign, 1);
  EXPECT_STREQ(s->deviceName, "Virtual Wave Out");
  EXPECT_EQ(currentSession, s);
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount);
}

// Each row must fail creation with its text and leave no current session. A [not compatible] entry
// matches the device name in any case and with any nonzero value (1 or 7). A device whose
// capability query fails is called Unknown Device, so listing that name refuses it.
TEST_F(Session, RefusesDevicesAndMissingOutputs) {
  auto sync = Device("Slow Card");
  sync.synchronous = true;
  auto broken = Device("Broken");
  broken.capsFail = true;
  const struct {
    const char* name;
    std::vector<platform::VirtualWaveOut::DeviceConfig> devices;
    const char* ini;
    const char* message;
  } cases[] = {
      {"no device", {}, "", "No wave output devices available"},
      {"synchronous device", {sync}, "",
       "Slow Card is a syncronous (blocking) wave output device.  This will not permit audio to play while other "
       "applications are running"},
      {"listed as not compatible", {Device("Dev A")}, "[not compatible]\nDev A=1\n",
       "Dev A is not compatible with the realtime wavemixer"},
      {"listed in another case", {Device("Dev A")}, "[Not Compatible]\ndev a=7\n",
       "Dev A is not compatible with the realtime wavemixer"},
      {"unknown device listed", {broken}, "[not compatible]\nUnknown Device=1\n",
       "Unknown Device is not compatible with the realtime wavemixer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseDevices(c.devices);
    WriteSettings(c.ini);
    EXPECT_EQ(InitError(), c.message);
    EXPECT_EQ(currentSession, nullptr);
  }
  // Listed with 0, a device is accepted.
  UseDevices({Device("Dev A")});
  // A value of 0 under [not compatible] does not refuse the device.
  WriteSettings("[not compatible]\nDev A=0\n");
  EXPECT_STREQ(Init()->deviceName, "Dev A");
}

// The fallback name Unknown Device is also the section the settings are read from, so WaveBlocks=4
// applies.
TEST_F(Session, NamesADeviceWhoseQueryFailsUnknown) {
  auto broken = Device("Broken");
  broken.capsFail = true;
  UseDevices({broken});
  WriteSettings("[Unknown Device]\nWaveBlocks=4\n");
  MixSession* s = Init();
  EXPECT_STREQ(s->deviceName, "Unknown Device");
  EXPECT_EQ(s->blockCount, 4);
}

// The stored name is cut to 31 characters, and the device section is looked up by the cut name,
// not the full one.
TEST_F(Session, KeepsLongDeviceNamesToTheirRecord) {
  UseDevices({Device("A device name that is much longer than thirty-one")});
  WriteSettings("[A device name that is much long]\nWaveBlocks=5\n");
  MixSession* s = Init();
  EXPECT_STREQ(s->deviceName, "A device name that is much long");
  EXPECT_EQ(s->blockCount, 5);
}

// A second WaveMixInit fails while one session exists. It must not disturb the first: channel 2
// stays open, and opening 3 brings the count to 2.
TEST_F(Session, OnlyOneAtATime) {
  MixSession* first = Init();
  WaveMixOpenChannel(first, 2, mixOpenOne);
  EXPECT_EQ(InitError(), "Session already initialized");
  // The first one is untouched and still works.
  EXPECT_FALSE(IsClosed(*first, 2));
  WaveMixOpenChannel(first, 3, mixOpenOne);
  EXPECT_EQ(first->openChannelCount, 2);
}

// After closing, the handle is stale and all four entry points refuse it with the same text. A new
// session then reads settings written after the first one closed.
TEST_F(Session, AStaleHandleIsRefusedAndANewSessionRereadsTheSettings) {
  MixSession* first = Init();
  WaveMixCloseSession(first);
  EXPECT_EQ(currentSession, nullptr);
  // Unary plus turns each captureless lambda into a function pointer, so the braced list has a
  // single element type.
  for (auto call : {+[](HMixSession h) { WaveMixCloseSession(h); }, +[](HMixSession h) { WaveMixOpenChannel(h, 0, 0); },
                    +[](HMixSession h) { WaveMixActivate(h, true); }, +[](HMixSession h) { WaveMixFreeWave(h, nullptr); }}) {
    try {
      call(first);
      ADD_FAILURE() << "stale handle accepted";
    } catch (const EWaveMixError& e) {
      EXPECT_STREQ(e.what(), "Invalid Session handle");
    }
  }
  WriteSettings("[default]\nWaveBlocks=6\n");
  EXPECT_EQ(Init()->blockCount, 6);
}

// Guard words alone do not pass: a struct with both magic fields set that the mixer did not create
// is refused, as is null, while a real session exists.
TEST_F(Session, RefusesForeignHandles) {
  Init();
  MixSession lookalike{};  // right guard words, but not a session the mixer made
  lookalike.magic1 = lookalike.magic2 = kSessionMagic;
  EXPECT_THROW(WaveMixOpenChannel(&lookalike, 0, 0), EWaveMixError);
  EXPECT_THROW(WaveMixOpenChannel(nullptr, 0, 0), EWaveMixError);
}

// Registering the class name beforehand must not make Init fail. This callback returns 0 for every
// message.
TEST_F(Session, AcceptsAnExistingCallbackClass) {
  ASSERT_TRUE(platform::RegisterWindowClass("WavMix32", [](platform::WindowHandle, std::uint32_t, std::uintptr_t,
                                                          std::intptr_t) -> std::intptr_t { return 0; }));
  EXPECT_NE(Init(), nullptr);
}

// Playing one wave on channels 0, 1 and 2 takes three play nodes. Closing the session must return
// all of them and release the device.
TEST_F(Session, CloseEmptiesTheChannelsIntoThePool) {
  MixSession* s = Init();
  WaveMixOpenChannel(s, 0, mixOpenAll);
  WaveMixActivate(s, true);
  MixWave* w = WaveOfLength(10);
  // One params object is reused, with only the channel changed before each play.
  MixPlayParams p(s, 0, w);
  for (int c = 0; c < 3; ++c) {
    p.channel = c;
    WaveMixPlay(&p);
  }
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount - 3);
  WaveMixCloseSession(s);
  EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount);
  EXPECT_EQ(deviceOwner, nullptr);
}

}  // namespace
}  // namespace wavemix::test
