// A soak of the mixer's entry points: seeded random sequences of calls on the
// virtual device, as a careless or hostile caller would make them. Sessions come
// and go with random settings files (or a FIFO or a folder in their place),
// channels open and close, waves of every format and of broken shapes are
// loaded, played with random flags, loops (some past what 32 bits can count) and
// channels, freed while queued; the device is activated and deactivated and
// virtual time passes. After every call the session's books must balance, and
// every refusal must be an EWaveMixError with a text; the mixer's consistency
// alarms must stay silent. At the end of a sequence nothing may be left alive.
//
// ORVAN_SOAK_SEQUENCES sets how many sequences run (default 50), ORVAN_SOAK_SEED
// the seed of the first one; a failure names the seed that replays it alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "mixer/wave_loader.h"
#include "mixer/wavemix_internal.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/headless/headless_backend.h"
#include "platform/trace.h"
#include "platform/widgets.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

unsigned long EnvNumber(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end ? fallback : value;
}

// ---- the waves on disk, made once for every sequence ----

Bytes Tone(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return b;
}

// A format chunk that says what it is told to, whether or not it adds up.
Bytes RawFmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avg, std::uint16_t align,
             std::uint16_t bits) {
  Bytes b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, avg);
  Put16(b, align);
  Put16(b, bits);
  return b;
}

std::vector<std::string> WriteWaveFiles(const TempDir& dir) {
  std::vector<std::string> paths;
  int n = 0;
  auto add = [&](const Bytes& bytes) { paths.push_back(dir.Write("w" + std::to_string(n++) + ".wav", bytes)); };
  // Every format the loader converts, a few hundredths of a second to half a second long.
  for (std::uint16_t channels : {1, 2})
    for (std::uint16_t bits : {8, 16})
      for (std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        const std::size_t frames = rate / (channels == 1 ? 2u : 25u);
        add(Wav(channels, rate, bits, Tone(frames * channels * bits / 8, rate + bits)));
      }
  add(Wav(1, 11025, 8, Tone(1, 0)));  // a single sample
  add(Wav(1, 1, 8, Tone(3, 0)));      // one sample a second, stretched far
  add(Wav(2, 11025, 16, Tone(3, 0)));  // not a whole frame
  // Broken shapes.
  add(Bytes{});
  add(Bytes{'h', 'e', 'l', 'l', 'o'});
  add(Riff("AVI ", {Chunk("fmt ", FmtData(1, 1, 11025, 8))}));
  add(Riff("WAVE", {Chunk("data", Tone(100, 1))}));                             // no format
  add(Riff("WAVE", {Chunk("fmt ", Bytes(8, 1)), Chunk("data", Tone(100, 1))}));  // short format
  add(Riff("WAVE", {Chunk("fmt ", FmtData(2, 1, 11025, 4)), Chunk("data", Tone(100, 1))}));  // ADPCM
  add(Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, 11025, 8))}));                               // no data
  add(Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, 11025, 8)), Chunk("data", {})}));
  add(Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, 11025, 8)), Chunk("data", Tone(100, 1), 1 << 30)}));
  add(Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, 11025, 8)), Chunk("data", Tone(100, 1))}, 0xFFFFFFF0));
  add(Riff("WAVE", {Chunk("data", Tone(100, 1)), Chunk("fmt ", FmtData(1, 1, 22050, 8))}));  // data first
  for (const Bytes& fmt : {RawFmt(1, 0, 11025, 11025, 1, 8), RawFmt(1, 1, 0, 0, 1, 8), RawFmt(1, 1, 11025, 0, 0, 12),
                           RawFmt(1, 1, 11025, 11025, 1, 0), RawFmt(1, 6, 44100, 0, 12, 16),
                           RawFmt(1, 1, 0xFFFFFFFF, 0, 1, 8), RawFmt(1, 0xFFFF, 8000, 1, 0xFFFF, 32)})
    add(Riff("WAVE", {Chunk("fmt ", fmt), Chunk("data", Tone(240, 3))}));
  Bytes whole = Wav(1, 22050, 16, Tone(400, 5));
  whole.resize(whole.size() - 101);  // cut inside the data
  add(whole);
  paths.push_back((dir.path() / "missing.wav").string());
  return paths;
}

// ---- random settings ----

const char* const kDeviceNames[] = {"Virtual Wave Out", "Second Out"};

std::string RandomSettings(std::mt19937& rng) {
  auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
  static const char* const kSections[] = {"general", "default", "Virtual Wave Out", "Second Out", "Unknown Device",
                                          "not compatible"};
  static const char* const kKeys[] = {"WaveOutDevice", "Remix", "GoodWavePos", "WaveBlocks", "WaveBlockLen",
                                      "SamplesPerSec", "Virtual Wave Out", "Second Out"};
  static const char* const kValues[] = {"0", "1", "2", "3", "6", "7", "11", "22", "44", "-1", "512", "4096",
                                        "100000", "2047", "x", "", " 22 ", "0x10", "99999999999", "-2147483648"};
  std::ostringstream ini;
  const int sections = std::uniform_int_distribution<int>(0, 4)(rng);
  for (int i = 0; i < sections; ++i) {
    ini << "[" << pick(kSections) << "]\n";
    const int keys = std::uniform_int_distribution<int>(0, 5)(rng);
    for (int k = 0; k < keys; ++k) ini << pick(kKeys) << "=" << pick(kValues) << "\n";
  }
  return ini.str();
}

// Device 0 always lets a session start with empty settings, so that a sequence
// can always be cleaned up; the other may refuse in every way a driver can.
std::vector<platform::VirtualWaveOut::DeviceConfig> RandomDevices(std::mt19937& rng) {
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  std::vector<platform::VirtualWaveOut::DeviceConfig> devices(chance(0.5) ? 2 : 1);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    auto& d = devices[i];
    d.name = kDeviceNames[i];
    if (chance(0.15)) d.refusedRates = {22050};
    if (i > 0 && chance(0.2)) d.synchronous = true;
    if (i > 0 && chance(0.1)) d.capsFail = true;
    if (i > 0 && chance(0.1)) d.openError = 2;
  }
  // The device system counts prepares and writes over all devices.
  if (chance(0.2)) devices[0].failingPrepare = std::uniform_int_distribution<int>(0, 20)(rng);
  if (chance(0.3)) devices[0].failingWrite = std::uniform_int_distribution<int>(0, 60)(rng);
  return devices;
}

// Closes every box as soon as it is open, as a player clicking OK would. A
// device failure met by the pump, which runs on the device's messages, ends that
// message only and is reported in the application's error box.
class BoxCloser final : public platform::Player {
 public:
  std::optional<std::uint64_t> Idle(platform::PlayerSeat& seat) override {
    if (platform::TopLevelWindow* box = seat.OpenBox()) seat.ClickControl(*box, "OK");
    return std::nullopt;
  }
  bool Finished() const override { return false; }
};

// ---- one sequence ----

class SoakSequence {
 public:
  SoakSequence(unsigned seed, const std::vector<std::string>& wavePaths)
      : rng_(seed), wavePaths_(wavePaths), wavesBefore_(LiveWaveCount()) {}

  void Run(int steps) {
    configScope_ = std::make_unique<ScopedConfigDir>(config_.path());
    platform::HeadlessOptions options;
    options.wave.devices = RandomDevices(rng_);
    writeMayFail_ = options.wave.devices[0].failingWrite >= 0;
    platform::Install(std::make_unique<platform::HeadlessBackend>(std::move(options)));
    Backend().SetPlayer(&boxCloser_);
    platform::trace::SetSink([this](const std::string& line) { Observe(line); });
    CheckBooks();
    for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) Step();
    if (::testing::Test::HasFailure())
      Salvage();
    else
      CleanUp();
    platform::trace::SetSink(nullptr);
    platform::Uninstall();
    configScope_.reset();
  }

  // The calls of the sequence so far, for the failure message.
  std::string History() const {
    std::string text;
    for (const std::string& line : history_) text += "  " + line + "\n";
    return text;
  }

 private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  template <class T>
  T Pick(const std::vector<T>& list) { return list[static_cast<std::size_t>(Int(0, static_cast<int>(list.size()) - 1))]; }

  platform::HeadlessBackend& Backend() { return static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()); }

  // A handle as a careless caller holds it: mostly the live one, sometimes one
  // closed before, sometimes nothing.
  HMixSession SomeSession() {
    if (!stale_.empty() && Chance(0.05)) {
      HMixSession old = Pick(stale_);
      if (old != session_) return old;
    }
    if (Chance(0.02)) return nullptr;
    return session_;
  }
  MixWave* SomeWave() {
    if (!freed_.empty() && Chance(0.08)) return Pick(freed_);
    if (Chance(0.03)) return nullptr;
    return waves_.empty() ? nullptr : Pick(waves_);
  }

  // Mostly requests to play, on a session that is mostly there.
  void Step() {
    if (!session_ && Chance(0.6)) return Init();
    switch (Int(0, 20)) {
      case 0: if (!session_ || Chance(0.2)) Init(); break;
      case 1: if (Chance(0.15)) Close(); break;
      case 2: case 3: OpenChannel(); break;
      case 4: CloseChannel(); break;
      case 5: FlushChannel(); break;
      case 6: case 7: OpenWave(); break;
      case 8: case 9: case 10: case 11: case 12: case 13: waves_.empty() ? OpenWave() : Play(); break;
      case 14: FreeWave(); break;
      case 15: case 16: case 17: Activate(); break;
      case 18: case 19: Pass(); break;
      case 20: InUse(); break;
    }
  }

  // Runs one entry point (and, when it returns, the caller's own note of what
  // it made or ended). A refusal must be an EWaveMixError with a text; nothing
  // else may escape. Either way the books must balance afterwards.
  template <class F>
  bool Call(const std::string& what, F&& call) {
    history_.push_back(what);
    if (history_.size() > 40) history_.pop_front();
    bool ok = false;
    try {
      call();
      ok = true;
    } catch (const EWaveMixError& e) {
      EXPECT_STRNE(e.what(), "") << what;
      history_.back() += std::string(" -> ") + e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << " threw " << typeid(e).name() << ": " << e.what();
    } catch (...) {
      ADD_FAILURE() << what << " threw something that is not an exception";
    }
    CheckBooks();
    return ok;
  }

  void Init() {
    if (!session_ || Chance(0.5)) {
      // No settings file, one that is a FIFO or a folder (read as none, never
      // waited on), or random settings.
      const std::filesystem::path ini = config_.path() / "WAVEMIX.INI";
      std::filesystem::remove_all(ini);
      const int kind = Int(0, 19);
      if (kind == 0) {
        ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
      } else if (kind == 1) {
        std::filesystem::create_directory(ini);
      } else if (kind > 2) {
        config_.Write("WAVEMIX.INI", RandomSettings(rng_));
      }
    }
    const HMixSession before = session_;
    const bool made = Call("WaveMixInit", [&] {
      session_ = WaveMixInit();
      ForgetStale(session_);
    });
    EXPECT_FALSE(made && before) << "a second session started beside the first";
  }

  void Close() {
    const HMixSession s = SomeSession(), before = session_;
    const bool closed = Call("WaveMixCloseSession", [&] {
      WaveMixCloseSession(s);
      stale_.push_back(s);
      session_ = nullptr;
    });
    EXPECT_FALSE(closed && s != before) << "a handle other than the live one closed a session";
  }

  void OpenChannel() {
    const int channel = Int(-1, 9), flags = Chance(0.1) ? Int(-1, 5) : Int(0, 2);
    Call("WaveMixOpenChannel " + std::to_string(channel) + " flags " + std::to_string(flags),
         [&] { WaveMixOpenChannel(SomeSession(), channel, flags); });
  }
  void CloseChannel() {
    const int channel = Int(-1, 8), flags = Int(0, 3);
    Call("WaveMixCloseChannel " + std::to_string(channel) + " flags " + std::to_string(flags),
         [&] { WaveMixCloseChannel(SomeSession(), channel, flags); });
  }
  void FlushChannel() {
    const int channel = Int(-1, 8), flags = Int(0, 3);
    Call("WaveMixFlushChannel " + std::to_string(channel) + " flags " + std::to_string(flags),
         [&] { WaveMixFlushChannel(SomeSession(), channel, flags); });
  }

  void OpenWave() {
    const bool noName = Chance(0.02);
    const std::string path = Pick(wavePaths_);
    Call("WaveMixOpenWave " + (noName ? std::string("(null)") : path), [&] {
      MixWave* wave = WaveMixOpenWave(SomeSession(), noName ? nullptr : path.c_str());
      waves_.push_back(wave);
      ForgetFreed(wave);
    });
  }

  void Play() {
    // Some repeat so often that length x (loops + 1) passes 32 bits.
    static const std::uint16_t kLoops[] = {0, 0, 0, 1, 2, 5, 30, 21474, 0xFFFE, kLoopForever};
    MixPlayParams p;
    p.session = SomeSession();
    p.wave = SomeWave();
    p.channel = Int(-1, 8);
    p.flags = static_cast<std::uint32_t>(Int(0, 15)) | (Chance(0.05) ? 0x100u : 0u);
    p.loops = kLoops[Int(0, static_cast<int>(std::size(kLoops)) - 1)];
    if (Chance(0.1)) p.notifyWindow = 0xBAD;  // a window that does not exist is told nothing, harmlessly
    const bool staleWave = p.wave && !IsLiveWave(p.wave);
    const bool ok = Call("WaveMixPlay channel " + std::to_string(p.channel) + " flags " + std::to_string(p.flags) +
                             " loops " + std::to_string(p.loops),
                         [&] { WaveMixPlay(Chance(0.01) ? nullptr : &p); });
    EXPECT_FALSE(ok && staleWave) << "a freed wave was accepted for playing";
  }

  void FreeWave() {
    MixWave* wave = SomeWave();
    const bool wasLive = IsLiveWave(wave);
    HMixSession s = SomeSession();
    if (!Call("WaveMixFreeWave", [&] {
          WaveMixFreeWave(s, wave);
          std::erase(waves_, wave);
          freed_.push_back(wave);
        }))
      return;
    EXPECT_TRUE(wasLive) << "a wave that was not alive was freed";
    EXPECT_FALSE(IsLiveWave(wave));
  }

  void Activate() {
    const bool on = Chance(0.75);
    Call(std::string("WaveMixActivate ") + (on ? "on" : "off"), [&] { WaveMixActivate(SomeSession(), on); });
  }

  void InUse() {
    MixWave* wave = SomeWave();
    Call("WaveMixWaveInUse", [&] { WaveMixWaveInUse(SomeSession(), wave); });
  }

  // Virtual time passes: with the GUI thread dispatching the device's messages,
  // or blocked in a sleep while the device runs dry.
  void Pass() {
    const std::uint32_t ms = static_cast<std::uint32_t>(Int(1, 400));
    if (Chance(0.25)) {
      Call("Sleep " + std::to_string(ms), [&] { platform::Sleep(ms); });
      return;
    }
    Call("RunFor " + std::to_string(ms), [&] {
      const std::uint64_t end = Backend().Now() + ms;
      for (;;) {
        while (platform::Loop().Step(false)) {
        }
        if (Backend().Now() >= end) break;
        Backend().WaitForEvents(static_cast<std::uint32_t>(end));
      }
    });
  }

  // The mixer's consistency alarms must never sound. The only error that can end
  // a device message is a write the device refused, which the application
  // reports in its error box.
  void Observe(const std::string& line) {
    if (line.find("\"ev\":\"mixer_alarm\"") != std::string::npos) ADD_FAILURE() << "mixer alarm: " << line;
    if (line.find("\"ev\":\"box\"") == std::string::npos) return;
    EXPECT_TRUE(writeMayFail_ && line.find("\"text\":\"Failed to write block to device.\"") != std::string::npos)
        << "an error escaped into the event loop: " << line;
    history_.push_back("error box: " + line);
  }

  void ForgetStale(HMixSession s) { std::erase(stale_, s); }
  void ForgetFreed(MixWave* w) { std::erase(freed_, w); }  // the address was given out again

  // Frees every wave through a fresh session and closes it.
  void CleanUp() {
    auto close = [&] {
      WaveMixCloseSession(session_);
      session_ = nullptr;
    };
    if (session_) Call("WaveMixCloseSession (end)", close);
    std::filesystem::remove_all(config_.path() / "WAVEMIX.INI");
    config_.Write("WAVEMIX.INI", std::string());
    ASSERT_TRUE(Call("WaveMixInit (end)", [&] { session_ = WaveMixInit(); }));
    while (!waves_.empty() && !::testing::Test::HasFailure())
      Call("WaveMixFreeWave (end)", [&] {
        WaveMixFreeWave(session_, waves_.back());
        waves_.pop_back();
      });
    Call("WaveMixCloseSession (end)", close);
    EXPECT_EQ(LiveWaveCount(), wavesBefore_);
    EXPECT_EQ(LiveSessionCount(), 0u);
    EXPECT_EQ(FreePlayNodeCount(), kPlayNodeCount);
  }

  // After a failure: releases what the sequence holds without judging it, so
  // that the leak check at exit reports only what was really lost.
  void Salvage() {
    try {
      if (IsLiveSession(session_)) WaveMixCloseSession(session_);
    } catch (...) {
    }
    session_ = nullptr;
    currentSession = nullptr;
    deviceOwner = nullptr;
    for (MixWave* w : waves_) {
      if (!IsLiveWave(w)) continue;
      UnregisterWave(w);
      WaveRecordDeleter{}(w);
    }
    waves_.clear();
  }

  // The accounting that must hold between any two calls.
  void CheckBooks() {
    EXPECT_EQ(LiveWaveCount(), wavesBefore_ + waves_.size());
    for (const MixWave* w : waves_) EXPECT_TRUE(IsLiveWave(w) && w->header.data && w->header.length > 0);
    EXPECT_EQ(LiveSessionCount(), session_ ? 1u : 0u);
    if (!session_) {
      EXPECT_EQ(currentSession, nullptr);
      EXPECT_EQ(deviceOwner, nullptr);
      EXPECT_EQ(Backend().Wave().OpenDevices(), 0u);
      for (const OutputBlock* b : outputBlocks) EXPECT_EQ(b, nullptr);
      return;
    }
    ASSERT_TRUE(IsLiveSession(session_));
    const MixSession& s = *session_;
    EXPECT_EQ(s.magic1, kSessionMagic);
    EXPECT_EQ(s.magic2, kSessionMagic);

    // Every node is in exactly one place: the free list, the pending ring or one
    // channel queue, and a node that is not free plays a wave that is alive.
    std::set<const PlayNode*> seen;
    auto account = [&](const PlayNode* n, const char* where) {
      EXPECT_TRUE(seen.insert(n).second) << "a play node twice over, in " << where;
      EXPECT_TRUE(IsLiveWave(n->wave)) << "a play node of a freed wave, in " << where;
      if (IsLiveWave(n->wave)) {
        EXPECT_EQ(n->data, n->wave->header.data);
        EXPECT_EQ(static_cast<std::uint32_t>(n->length), n->wave->header.length);
      }
    };
    int open = 0;
    for (int c = 0; c < kChannelCount; ++c) {
      if (IsClosed(s, c)) continue;
      ++open;
      const PlayNode* before = nullptr;
      for (const PlayNode* n = s.channels[c]; n && seen.size() <= kPlayNodeCount; before = n, n = n->next) {
        account(n, "a channel queue");
        EXPECT_EQ(n->params.channel, c);
        EXPECT_LE(n->start, n->end);
        if (before) {
          EXPECT_GE(n->start, before->end) << "channel " << c << " overlaps itself";
        }
      }
    }
    EXPECT_EQ(s.openChannelCount, open);
    if (const PlayNode* tail = s.pendingTail) {
      const PlayNode* n = tail;
      do {
        n = n->next;
        account(n, "the pending ring");
      } while (n != tail && seen.size() <= kPlayNodeCount);
    }
    EXPECT_EQ(static_cast<int>(seen.size()) + FreePlayNodeCount(), kPlayNodeCount) << "play nodes went missing";

    // The device: open exactly while the session is active, and a block is taken
    // exactly while it waits in the device queue.
    const bool active = s.active == 1;
    EXPECT_EQ(deviceOwner == &s, active);
    EXPECT_EQ(s.waveOut != nullptr, active);
    EXPECT_EQ(Backend().Wave().OpenDevices(), active ? 1u : 0u);
    std::set<const OutputBlock*> queued;
    for (const OutputBlock* b = deviceQueueHead; b && queued.size() <= kOutputBlockCount; b = b->next)
      EXPECT_TRUE(queued.insert(b).second) << "a block twice in the device queue";
    for (const OutputBlock* b : outputBlocks) {
      EXPECT_EQ(b != nullptr, active);
      if (b) {
        EXPECT_EQ(b->available == 0, queued.count(b) == 1) << "a block lost between the pool and the queue";
      }
    }
    if (!active) {
      EXPECT_TRUE(queued.empty());
    }
  }

  std::mt19937 rng_;
  const std::vector<std::string>& wavePaths_;
  const std::size_t wavesBefore_;  // what earlier tests in this process left, if anything
  TempDir config_;
  std::unique_ptr<ScopedConfigDir> configScope_;
  BoxCloser boxCloser_;
  bool writeMayFail_ = false;
  HMixSession session_ = nullptr;
  std::vector<HMixSession> stale_;
  std::vector<MixWave*> waves_;
  std::vector<MixWave*> freed_;
  std::deque<std::string> history_;
};

TEST(MixerSoak, RandomCallSequencesKeepTheBooksAndLeaveNothingBehind) {
  const unsigned long sequences = EnvNumber("ORVAN_SOAK_SEQUENCES", 50);
  const unsigned long firstSeed = EnvNumber("ORVAN_SOAK_SEED", 1);
  const TempDir files;
  const std::vector<std::string> wavePaths = WriteWaveFiles(files);
  for (unsigned long i = 0; i < sequences && !HasFailure(); ++i) {
    const unsigned seed = static_cast<unsigned>(firstSeed + i);
    SoakSequence sequence(seed, wavePaths);
    sequence.Run(250);
    if (HasFailure())
      ADD_FAILURE() << "replay with ORVAN_SOAK_SEED=" << seed << " ORVAN_SOAK_SEQUENCES=1; the last calls:\n"
                    << sequence.History();
  }
}

}  // namespace
}  // namespace wavemix::test
