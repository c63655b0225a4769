// The lines drawn on pictures fit the 150-pixel picture in the real fonts the
// desktop draws them in: every text that a whole playthrough draws, where it
// draws it and in its face, as the trace reports it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_fixture.h"
#include "platform/font.h"
#include "platform/sdl/freetype_fonts.h"
#include "platform/utf8.h"

namespace {

constexpr int kPictureWidth = 150;  // the pictures' own width, before the form doubles them

class DrawnLines : public GameTest {
 protected:
  void SetUp() override {
    if (!platform::FreeTypeFonts::JapaneseFontInstalled()) GTEST_SKIP() << "no font with Japanese glyphs is installed";
    GameTest::SetUp();
  }
  // Every text the trace shows drawn so far ends inside the picture; returns how many.
  std::size_t ExpectDrawnTextFits() {
    const auto drawn = Traced({"\"ev\":\"text\""});
    for (const std::string& line : drawn) {
      const std::string text = Field(line, "text");
      const int x = std::stoi(Field(line, "x"));
      auto face = fonts_.Face(Field(line, "font"), platform::PointsToPixels(std::stoi(Field(line, "pt"))), false);
      const int width = face->Measure(platform::Utf8ToUtf32(text));
      EXPECT_LE(x + width, kPictureWidth) << text << " at x " << x << " is " << width << " pixels wide";
    }
    return drawn.size();
  }
  platform::FreeTypeFonts fonts_;
};

}  // namespace

TEST_F(DrawnLines, AWholePlaythroughFitsThePictureInTheRealFonts) {
  PlayToTheEnd();
  ASSERT_FALSE(Form().start_b.Enabled()) << "the story did not reach its end";
  EXPECT_GE(ExpectDrawnTextFits(), 12u) << "the prologue and the count-up draw at least this much";
}

// Left alone after the count-up, the years counter climbs to a billion, its
// widest label, before time runs out.
TEST_F(DrawnLines, TheYearsCountersWidestLabelFitsThePicture) {
  Form().start_b.SetCaption("8面へいく");
  Play("press\nwait 5400");
  Form().yearsCounter = 999999998;
  Play("wait 30");
  ASSERT_EQ(Traced({"\"ev\":\"text\"", "\"text\":\"1000000000年後\""}).size(), 1u);
  ExpectDrawnTextFits();
}
