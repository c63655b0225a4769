// The form's music rules, played on the headless sequencer: what each sequence
// of PlayMusic requests does to the device, and what sounds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/unit1.h"
#include "headless_fixture.h"
#include "platform/exe_path.h"
#include "platform/headless/headless_sequencer.h"
#include "test_media.h"

namespace {

// One action of a case: a PlayMusic request for name, an advance of the backend by ms, or
// destroying the form; only the field for its kind is read.
struct Step {
  enum Kind { kMusic, kWait, kDestroy } kind;
  std::string name;  // kMusic
  std::uint64_t ms = 0;  // kWait
};
// Shorthands that keep each case's steps on one line; the field a kind does not use stays empty or
// zero.
Step Music(std::string name) { return {Step::kMusic, std::move(name), 0}; }
Step Wait(std::uint64_t ms) { return {Step::kWait, {}, ms}; }
Step Destroy() { return {Step::kDestroy, {}, 0}; }

struct MusicCase {
  const char* what;
  std::vector<Step> steps;
  // What the sequencer was told, in order: "open FILE #ID", "play #ID", "stop #ID",
  // "close #ID", "ended #ID", "error CODE".
  std::vector<std::string> commands;
  std::string sounding;  // the piece heard at the end, "" for silence
  bool deviceOpen;       // the player holds an open device at the end (false once the window is gone)
};
// Lets gtest name a failing case by its description instead of printing its bytes.
void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.what; }

// The game's pieces last a minute; short.mid a second.
const MusicCase kCases[] = {
    {"not with no device changes nothing", {Music("not")}, {}, "", false},
    {"an empty name with no device does nothing", {Music("")}, {}, "", false},
    {"a piece plays once opened",
     {Music("2.mid")}, {"open dat/2.mid #1", "play #1"}, "2.mid", true},
    {"an empty name leaves the music playing",
     {Music("2.mid"), Music("")}, {"open dat/2.mid #1", "play #1"}, "2.mid", true},
    {"not stops, and the device stays open with its identifier",
     {Music("2.mid"), Music("not")}, {"open dat/2.mid #1", "play #1", "stop #1"}, "", true},
    {"not twice stops twice",
     {Music("2.mid"), Music("not"), Music("not")},
     {"open dat/2.mid #1", "play #1", "stop #1", "stop #1"}, "", true},
    {"NOT in capitals is a file name: the music closes and silence follows",
     {Music("2.mid"), Music("NOT")}, {"open dat/2.mid #1", "play #1", "close #1", "error 266"}, "", false},
    {"Not is a file name too",
     {Music("2.mid"), Music("Not")}, {"open dat/2.mid #1", "play #1", "close #1", "error 266"}, "", false},
    {"not with a trailing space is a file name",
     {Music("2.mid"), Music("not ")}, {"open dat/2.mid #1", "play #1", "close #1", "error 266"}, "", false},
    {"not.mid is a file name, which does not exist",
     {Music("2.mid"), Music("not.mid")}, {"open dat/2.mid #1", "play #1", "close #1", "error 275"}, "", false},
    {"a second piece closes the first and starts from its beginning",
     {Music("2.mid"), Wait(500), Music("up.mid")},
     {"open dat/2.mid #1", "play #1", "close #1", "open dat/up.mid #2", "play #2"}, "up.mid", true},
    {"the piece that plays, requested again, starts again from its beginning",
     {Music("short.mid"), Wait(600), Music("short.mid"), Wait(600)},
     {"open dat/short.mid #1", "play #1", "close #1", "open dat/short.mid #2", "play #2"}, "short.mid", true},
    {"a piece that has ended stays silent and open",
     {Music("short.mid"), Wait(10000)}, {"open dat/short.mid #1", "play #1", "ended #1"}, "", true},
    {"not after the end stops a silent device",
     {Music("short.mid"), Wait(2000), Music("not")},
     {"open dat/short.mid #1", "play #1", "ended #1", "stop #1"}, "", true},
    {"a missing file gives silence, and the previous piece has stopped",
     {Music("2.mid"), Music("nosuch.mid")}, {"open dat/2.mid #1", "play #1", "close #1", "error 275"}, "", false},
    {"a corrupt file gives silence",
     {Music("2.mid"), Music("corrupt.mid")},
     {"open dat/2.mid #1", "play #1", "close #1", "error 296"}, "", false},
    {"a wave file is no music", {Music("1.wav")}, {"error 266"}, "", false},
    {"after not, the next piece plays normally",
     {Music("2.mid"), Music("not"), Music("up.mid")},
     {"open dat/2.mid #1", "play #1", "stop #1", "close #1", "open dat/up.mid #2", "play #2"}, "up.mid", true},
    {"after a failure, the next piece tries again",
     {Music("nosuch.mid"), Music("2.mid")}, {"error 275", "open dat/2.mid #1", "play #1"}, "2.mid", true},
    {"closing the window ends the music",
     {Music("2.mid"), Destroy()}, {"open dat/2.mid #1", "play #1", "close #1"}, "", false},
    {"closing the window closes a stopped device",
     {Music("2.mid"), Music("not"), Destroy()},
     {"open dat/2.mid #1", "play #1", "stop #1", "close #1"}, "", false},
    {"closing the window with no device sends nothing", {Destroy()}, {}, "", false},
};

// Each case gets a fresh temporary folder holding the game's media plus a one-second piece and an
// unplayable one, and that folder is set as the executable's folder, so a request for NAME opens
// dat/NAME inside it.
class PlayMusicTest : public HeadlessTest, public ::testing::WithParamInterface<MusicCase> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_ = testmedia::MakeTempDir("orvan-music");
    testmedia::WriteGameMedia(dir_);
    testmedia::WriteFile(dir_ + "/dat/short.mid", testmedia::Midi(1000));
    // Not a playable piece: the cases expect opening it to give error 296.
    testmedia::WriteFile(dir_ + "/dat/corrupt.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'X'});
    platform::SetExecutableDirForTests(dir_);
  }
  void TearDown() override {
    // The form goes before the fixture's own teardown, so the close its destructor sends still
    // reaches the backend while it exists.
    form_.reset();
    HeadlessTest::TearDown();
    // Cleared so later tests do not look for files in the folder removed next.
    platform::SetExecutableDirForTests("");
    std::filesystem::remove_all(dir_);
  }

  // The sequencer's commands from the trace, in the cases' notation.
  std::vector<std::string> Commands() const {
    // Static, so the patterns are built once and shared by every call.
    static const std::regex op(R"re("op":"(\w+)")re"), file(R"re("file":"([^"]*)")re"),
        device(R"re("device":(\d+))re"), code(R"re("code":(\d+))re");
    std::vector<std::string> out;
    // Only music events with an op are read; each becomes the op, then the file, then the device
    // as #ID, then the code, so an open of dat/2.mid on device 1 reads "open dat/2.mid #1".
    for (const std::string& line : Traced({"\"ev\":\"music\"", "\"op\":"})) {
      std::smatch m;
      std::regex_search(line, m, op);
      std::string command = m[1];
      // An error keeps no file name, so it reads "error CODE" as in the cases.
      if (std::regex_search(line, m, file) && command != "error") command += " " + m[1].str();
      if (std::regex_search(line, m, device)) command += " #" + m[1].str();
      if (std::regex_search(line, m, code)) command += " " + m[1].str();
      out.push_back(command);
    }
    return out;
  }

  std::string dir_;
  std::unique_ptr<TForm1> form_;
};

TEST_P(PlayMusicTest, FollowsTheRules) {
  const MusicCase& c = GetParam();
  // Fixed before the form is built so every run of a case starts the same way.
  TForm1::randomSeed = 1;
  form_ = std::make_unique<TForm1>();
  // Cleared after construction, so only what the steps cause is compared.
  trace_.clear();
  std::string lastOpened;
  std::uint32_t lastDevice = 0;
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::kMusic:
        EXPECT_NO_THROW(form_->PlayMusic(step.name)) << step.name;
        // A new DeviceID means a new open, so the requested name is remembered as what should
        // sound; requesting short.mid again opens #2 and records it afresh.
        if (form_->mid_p.IsOpen() && form_->mid_p.DeviceID() != lastDevice) {
          lastDevice = form_->mid_p.DeviceID();
          lastOpened = step.name;
        }
        break;
      // Moves the backend's time on, so that short.mid, a second long, has ended after a 2000 ms
      // wait.
      case Step::kWait: Backend().Advance(step.ms); break;
      // Destroying the form closes its device; the checks below treat the null form as holding no
      // open device.
      case Step::kDestroy: form_.reset(); break;
    }
  }

  EXPECT_EQ(Commands(), c.commands);
  auto& sequencer = dynamic_cast<platform::HeadlessSequencer&>(Backend().Music());
  // If nothing ever opened, lastOpened stays empty and silence is expected.
  EXPECT_EQ(sequencer.Playing(lastDevice) ? lastOpened : "", c.sounding);
  EXPECT_EQ(form_ && form_->mid_p.IsOpen(), c.deviceOpen);
  // A player without an open device must also have dropped its identifier.
  if (form_ && !form_->mid_p.IsOpen()) {
    EXPECT_EQ(form_->mid_p.DeviceID(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Music, PlayMusicTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // Every character that is not a letter or digit becomes '_', since gtest accepts only such
  // names: "a piece plays once opened" becomes "a_piece_plays_once_opened".
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

}  // namespace
