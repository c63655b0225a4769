// The game's window on a fresh headless platform, with the test's own small media
// beside a pretend executable, and helpers to play it and read the trace.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/unit1.h"
#include "headless_fixture.h"
#include "platform/event_loop.h"
#include "platform/exe_path.h"
#include "platform/auto_player.h"
#include "platform/script_player.h"
#include "platform/message_box.h"
#include "test_media.h"

// The value of `key` in one trace line: a string unquoted and unescaped, or a number as written.
std::string Field(const std::string& line, const std::string& key);

struct Press {
  std::string key;                  // the caption when the press began
  std::string caption;              // the caption when it ended
  std::vector<std::string> pictures;  // loaded into the picture area, in order
  std::vector<std::string> cues;
  std::vector<std::string> music;
  std::vector<std::string> boxes;   // texts of the boxes shown
  std::vector<std::string> texts;   // lines drawn on the picture
};
// Cuts a trace into the presses of START it shows.
std::vector<Press> Presses(const std::vector<std::string>& trace);

class GameTest : public HeadlessTest {
 protected:
  static void SetUpTestSuite() {
    mediaDir_ = testmedia::MakeTempDir("orvan-game");
    testmedia::WriteGameMedia(mediaDir_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(mediaDir_); }

  void SetUp() override {
    platform::SetExecutableDirForTests(mediaDir_);
    HeadlessTest::SetUp();
    platform::SetApplicationTitle(kApplicationTitle);
    TForm1::randomSeed = 1;
    form_ = std::make_unique<TForm1>();
    form_->Show();
  }
  void TearDown() override {
    form_.reset();
    HeadlessTest::TearDown();
    platform::SetExecutableDirForTests("");
  }

  // Plays a script (see ScriptPlayer) to its end, when the window closes.
  void Play(const std::string& script) {
    std::istringstream in(script);
    platform::ScriptPlayer player(in, TForm1::kStartButtonName);
    PlayUntilTheWindowCloses(player);
  }
  // Lets the story play itself to the disabled button.
  void PlayToTheEnd() {
    platform::AutoPlayer player(TForm1::kStartButtonName);
    PlayUntilTheWindowCloses(player);
  }
  void PlayUntilTheWindowCloses(platform::Player& player) {
    Backend().SetPlayer(&player, true);
    platform::Loop().Run();
    Backend().SetPlayer(nullptr);
  }
  // A media file of the test's folder, to spoil or remove.
  static std::string Media(const std::string& relative) { return mediaDir_ + "/" + relative; }

  // Moves media files out of the game's sight while it lives, and back however
  // the test ends: the suite's other tests share the folder.
  class HiddenMedia {
   public:
    explicit HiddenMedia(std::vector<std::string> relatives) : relatives_(std::move(relatives)) {
      for (const std::string& r : relatives_) std::filesystem::rename(Media(r), Media(r) + ".away");
    }
    ~HiddenMedia() { Restore(); }
    HiddenMedia(const HiddenMedia&) = delete;
    HiddenMedia& operator=(const HiddenMedia&) = delete;
    // Brings them back before the end of the scope.
    void Restore() {
      for (const std::string& r : relatives_) std::filesystem::rename(Media(r) + ".away", Media(r));
      relatives_.clear();
    }

   private:
    std::vector<std::string> relatives_;
  };

  TForm1& Form() { return *form_; }

  static inline std::string mediaDir_;
  std::unique_ptr<TForm1> form_;
};
