// The window around the story: start-up, assets, the title wipe, the years
// counter, the credits, and what a missing file does.
#include <filesystem>

#include "game_fixture.h"

using platform::Rect;

namespace {

// A 150 x 100 title whose row y has the colour y, so a frame tells which rows it shows.
platform::Bitmap RowNumbered() {
  platform::Bitmap b(150, 100);
  for (int y = 0; y < 100; ++y) b.Fill({0, y, 150, y + 1}, static_cast<platform::Color>(y));
  return b;
}

std::vector<int> RowsShown(const platform::Bitmap& picture) {
  std::vector<int> rows;
  for (int y = 0; y < picture.Height(); ++y) rows.push_back(static_cast<int>(picture.Pixel(0, y)));
  return rows;
}

}  // namespace

using Shell = GameTest;

TEST_F(Shell, OpensWithTheLayoutAndTheFocusOnAb) {
  EXPECT_EQ(Form().ClientWidth(), 301);
  EXPECT_EQ(Form().ClientHeight(), 264);
  EXPECT_EQ(Form().Caption().rfind("オルヴァン４ ver1.0  ", 0), 0u);
  EXPECT_EQ(Form().Focus(), &Form().BitBtn3);
  EXPECT_EQ(Form().start_b.Caption(), "ＳＴＡＲＴボタン");
  EXPECT_TRUE(Form().Timer1.Enabled());
  EXPECT_FALSE(Form().Timer4.Enabled());
  // Controls exist in layout order.
  std::vector<std::string> names;
  for (auto* c : Form().Controls()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"cg", "cg2", "BitBtn3", "start_b"}));
  // Space on the focused "Ab." opens the credits, not the story.
  Play("key space\nwait 10\nok");
  const auto boxes = Traced({"\"ev\":\"box\""});
  ASSERT_EQ(boxes.size(), 1u);
  const std::string credits = Field(boxes[0], "text");
  EXPECT_EQ(std::count(credits.begin(), credits.end(), '\r'), 5);  // six lines
  EXPECT_EQ(Form().start_b.Caption(), "ＳＴＡＲＴボタン");
}

TEST_F(Shell, AssetsAreFoundBesideTheExecutableWithADoubledSeparator) {
  EXPECT_EQ(TForm1::AssetPath("cg", "title.bmp"), mediaDir_ + "//cg/title.bmp");
  EXPECT_EQ(TForm1::AssetPath("dat", "1.wav"), mediaDir_ + "//dat/1.wav");
}

TEST_F(Shell, TheCreditsClickBeforeAndAfterTheirBox) {
  Play("click BitBtn3\nwait 300\nok");
  std::vector<std::string> events;
  for (const std::string& line : trace_) {
    const std::string ev = Field(line, "ev");
    if (ev == "click" || ev == "box" || ev == "box_closed") events.push_back(ev);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"click", "box", "box_closed", "click"}));
}

TEST_F(Shell, TheTitleVariantPicksThePicture) {
  for (const auto& [variant, picture] :
       std::vector<std::pair<int, std::string>>{{0, "cg/title_s.bmp"}, {1, "cg/title.bmp"}, {2, "cg/title.bmp"}}) {
    Form().titleVariant = variant;
    Form().wipeFrame = 0;
    trace_.clear();
    Form().Timer1Timer();
    const auto loads = Traced({"\"ev\":\"load\""});
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(Field(loads[0], "target"), "cg");
    EXPECT_EQ(Field(loads[1], "target"), "cg2");
    for (const auto& l : loads) EXPECT_EQ(Field(l, "file"), picture) << variant;
  }
}

TEST_F(Shell, TheTitleWipeFoldsThePictureBandByBand) {
  testmedia::WriteFile(Media("cg/title.bmp"), testmedia::Bmp24(RowNumbered()));
  Form().titleVariant = 1;
  std::vector<int> ident(100), mirrored(100);
  for (int y = 0; y < 100; ++y) ident[static_cast<std::size_t>(y)] = y, mirrored[static_cast<std::size_t>(y)] = 99 - y;

  std::vector<std::vector<int>> frames(201);
  for (int frame = 1; frame <= 200; ++frame) {
    Form().Timer1Timer();
    frames[static_cast<std::size_t>(frame)] = RowsShown(Form().cg.Picture());
  }
  // Frame 1 shows rows 1 to 98 stretched over the picture.
  EXPECT_EQ(frames[1].front(), 1);
  EXPECT_EQ(frames[1].back(), 98);
  // Frames 50 and 150 have empty bands and leave the previous frame.
  EXPECT_EQ(frames[50], frames[49]);
  EXPECT_EQ(frames[150], frames[149]);
  // Frame 49 zooms into two middle rows; frame 51 shows them mirrored.
  EXPECT_EQ(frames[49].front(), 49);
  EXPECT_EQ(frames[49].back(), 50);
  EXPECT_EQ(frames[51].front(), 50);
  EXPECT_EQ(frames[51].back(), 49);
  // Frame 100 is the whole title upside down.
  EXPECT_EQ(frames[100], mirrored);
  // After frame 199 the cycle starts again at 1, without loading the pictures again.
  EXPECT_EQ(frames[200], frames[1]);
  EXPECT_EQ(Form().wipeFrame, 2);
  EXPECT_EQ(Traced({"\"ev\":\"load\""}).size(), 2u);
}

TEST_F(Shell, TheFirstPressStopsTheWipeForGood) {
  Play("wait 100\npress\nwait 500");
  const auto stretchesAfter = [&] {
    bool pressed = false;
    int n = 0;
    for (const std::string& line : trace_) {
      if (Field(line, "ev") == "button") pressed = true;
      if (pressed && Field(line, "ev") == "stretch") ++n;
    }
    return n;
  };
  EXPECT_FALSE(Form().Timer1.Enabled());
  EXPECT_EQ(stretchesAfter(), 0);
  EXPECT_EQ(Traced({"\"ev\":\"stretch\""}).size(), 3u);  // at 30, 60 and 90 ms
}

TEST_F(Shell, TheYearsCounterCountsOnAndEndsAtABillion) {
  Form().yearsCounter = 31;
  Form().Timer4Timer();
  auto texts = Traced({"\"ev\":\"text\""});
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(Field(texts[0], "text"), "32年後");
  EXPECT_EQ(Field(texts[0], "x"), "20");
  EXPECT_EQ(Field(texts[0], "y"), "85");

  Form().Timer4.SetEnabled(true);
  Form().yearsCounter = 999999999;
  trace_.clear();
  Form().Timer4Timer();
  std::vector<std::string> events;
  for (const std::string& line : trace_) {
    const std::string ev = Field(line, "ev");
    if (ev == "text") events.push_back("text " + Field(line, "text"));
    else if (ev == "rect") events.push_back("rect " + Field(line, "fill"));
    else if (ev == "load") events.push_back("load " + Field(line, "file"));
    else if (ev == "timer") events.push_back("timer " + Field(line, "enabled"));
    else if (ev == "music" && !Field(line, "name").empty()) events.push_back("music " + Field(line, "name"));
    else if (ev == "caption") events.push_back("caption " + Field(line, "text"));
    else if (ev == "paint" || ev == "click") events.push_back(ev);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"text 1000000000年後", "rect #000000", "paint", "load cg/kako8.bmp",
                                              "timer false", "click", "music not", "caption 10面へいく"}));
  // "10面へいく" is no key: the next press starts the story again.
  Play("press");
  EXPECT_EQ(Form().start_b.Caption(), "2面へいく");
}

TEST_F(Shell, AMissingCueEndsThePressWhereItStands) {
  HiddenMedia hidden({"dat/2.wav"});
  // "宇宙" writes its key last: the press ends at the cue and the scene plays again next time.
  Form().start_b.SetCaption("宇宙");
  Play("press\nwait 10\nok");
  auto errors = Traced({"\"kind\":\"error\""});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(Field(errors[0], "text").find("/dat/2.wav"), std::string::npos);
  EXPECT_EQ(Form().start_b.Caption(), "宇宙");
  EXPECT_EQ(Presses(trace_).back().pictures, std::vector<std::string>{"uni2.bmp"});  // what was done stays done
}

TEST_F(Shell, AMissingPictureEndsThePressAfterTheKeyWasWritten) {
  HiddenMedia in1({"cg/in1.bmp"});
  // "中心" writes its key before the picture: the story has moved on.
  Form().start_b.SetCaption("中心");
  Play("press\nwait 10\nok");
  const auto errors = Traced({"\"kind\":\"error\""});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(Field(errors[0], "text").find("in1.bmp"), std::string::npos);
  EXPECT_EQ(Form().start_b.Caption(), "中心2");
  in1.Restore();

  // In "だれ！？" an abort leaves "黄色い", which is no key: the next press plays the opening.
  HiddenMedia battle3({"cg/battle3.bmp"});
  Form().start_b.SetCaption("だれ！？");
  Play("press\nwait 10\nok\nwait 10\nok");
  EXPECT_EQ(Form().start_b.Caption(), "黄色い");
  battle3.Restore();
  Play("press");
  EXPECT_EQ(Form().start_b.Caption(), "2面へいく");
}

TEST_F(Shell, AMissingTitleIsReportedOnceAndTheWipeStops) {
  {
    HiddenMedia titles({"cg/title.bmp", "cg/title_s.bmp"});
    Play("wait 200\nok\nwait 200");
  }
  EXPECT_EQ(Traced({"\"kind\":\"error\""}).size(), 1u);
  EXPECT_FALSE(Form().Timer1.Enabled());
}

TEST_F(Shell, WithoutTheClickSoundTheGameStartsSilently) {
  form_.reset();
  {
    HiddenMedia click({"dat/1.wav"});
    form_ = std::make_unique<TForm1>();
    form_->Show();
    EXPECT_EQ(Form().clickWave, nullptr);
    EXPECT_EQ(Form().cueWave, nullptr);
    Play("press");
  }
  EXPECT_TRUE(Traced({"\"ev\":\"box\""}).empty());
  // Silent to the player, but the trace tells why there was no click.
  EXPECT_EQ(Traced({"\"ev\":\"swallowed\"", "\"during\":\"loading the click sound\""}).size(), 1u);
  EXPECT_EQ(Traced({"\"ev\":\"swallowed\"", "\"during\":\"playing the click\""}).size(), 1u);
  EXPECT_EQ(Form().start_b.Caption(), "2面へいく");
}
