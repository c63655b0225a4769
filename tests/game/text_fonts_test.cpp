// The text fits where it is drawn, in the real fonts the desktop draws it in and
// in every language the game has: every line a whole playthrough draws on a
// 150-pixel picture (where the trace says it is drawn, in its face), every box
// on a small screen, every caption on its button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/language.h"
#include "game/stage.h"
#include "game_fixture.h"
#include "platform/auto_player.h"
#include "platform/font.h"
#include "platform/sdl/freetype_fonts.h"
#include "platform/utf8.h"

namespace {

constexpr int kPictureWidth = 150;  // the pictures' own width, before the form doubles them
// The smallest screen a box must fit on.
constexpr int kSmallScreenWidth = 640, kSmallScreenHeight = 480;
// A button's caption keeps clear of its bevel and focus rectangle.
constexpr int kCaptionMargin = 8;

// The automatic player, noting the size of every box it closes.
class BoxMeasuringPlayer final : public platform::Player {
 public:
  std::optional<std::uint64_t> Idle(platform::PlayerSeat& seat) override {
    if (platform::TopLevelWindow* box = seat.OpenBox())
      if (seen.empty() || seen.back().first != box->Handle())
        seen.push_back({box->Handle(), {box->ClientWidth(), box->ClientHeight()}});
    return inner.Idle(seat);
  }
  bool Finished() const override { return inner.Finished(); }
  platform::AutoPlayer inner{TForm1::kStartButtonName};
  std::vector<std::pair<platform::WindowHandle, std::pair<int, int>>> seen;
};

std::vector<std::string> Languages() {
  std::vector<std::string> all{"ja"};
  for (const char* lang : {ORVAN_LANGUAGES}) all.push_back(lang);
  return all;
}

class TextFits : public GameTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (!platform::FreeTypeFonts::JapaneseFontInstalled()) GTEST_SKIP() << "no font with Japanese glyphs is installed";
    ASSERT_EQ(language::Choose(GetParam(), {ORVAN_LOCALE_DIR "/"}), "");
    GameTest::SetUp();
  }
  void TearDown() override {
    GameTest::TearDown();
    language::UseOriginal();
  }
  int Width(const std::string& text, const std::string& font, int pixels, bool bold) {
    return fonts_.Face(font, pixels, bold)->Measure(platform::Utf8ToUtf32(text));
  }
  // Every text the trace shows drawn so far ends inside the picture; returns how many.
  std::size_t ExpectDrawnTextFits() {
    const auto drawn = Traced({"\"ev\":\"text\""});
    for (const std::string& line : drawn) {
      const std::string text = Field(line, "text");
      const int x = std::stoi(Field(line, "x"));
      const int width = Width(text, Field(line, "font"), platform::PointsToPixels(std::stoi(Field(line, "pt"))), false);
      EXPECT_LE(x + width, kPictureWidth) << text << " at x " << x << " is " << width << " pixels wide";
    }
    return drawn.size();
  }
  platform::FreeTypeFonts fonts_;
};

}  // namespace

TEST_P(TextFits, AWholePlaythroughsLinesFitThePicturesAndItsBoxesASmallScreen) {
  BoxMeasuringPlayer player;
  PlayUntilTheWindowCloses(player);
  ASSERT_TRUE(player.inner.Finished()) << "the story did not reach its end";
  EXPECT_GE(ExpectDrawnTextFits(), 12u) << "the prologue and the count-up draw at least this much";
  ASSERT_GE(player.seen.size(), 60u) << "the story's boxes";
  for (const auto& [box, size] : player.seen) {
    EXPECT_LE(size.first, kSmallScreenWidth) << "a box " << size.first << " pixels wide";
    EXPECT_LE(size.second, kSmallScreenHeight) << "a box " << size.second << " pixels high";
  }
}

// Left alone after the count-up, the years counter climbs to a billion, its
// widest label, before time runs out.
TEST_P(TextFits, TheYearsCountersWidestLabelFitsThePicture) {
  Form().start_b.SetCaption("8面へいく");
  Play("press\nwait 5400");
  Form().yearsCounter = 999999998;
  Play("wait 30");
  ASSERT_EQ(Traced({"\"ev\":\"text\"", "\"text\":\"" + TForm1::YearsLabel(1000000000) + "\""}).size(), 1u);
  ExpectDrawnTextFits();
}

TEST_P(TextFits, EveryCaptionFitsItsButton) {
  std::vector<std::string> keys = SceneKeys();
  keys.insert(keys.end(), {TForm1::kStartCaption, TForm1::kRestartCaption, kTalkCaption});
  const int room = Form().start_b.Bounds().Width() - 2 * kCaptionMargin;
  const platform::FontSpec& font = TForm1::kStartFont;
  for (const std::string& key : keys) {
    const std::string shown = ShownCaption(key);
    EXPECT_LE(Width(shown, font.name, font.pixelHeight, font.bold), room) << shown;
  }
  const platform::FontSpec& about = TForm1::kAboutFont;
  EXPECT_LE(Width(Form().BitBtn3.ShownCaption(), about.name, about.pixelHeight, about.bold),
            Form().BitBtn3.Bounds().Width() - 4);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFits, ::testing::ValuesIn(Languages()),
                         [](const auto& info) { return info.param; });
