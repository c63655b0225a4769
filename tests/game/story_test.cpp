// The whole story on the headless platform: every press, what it shows and plays,
// and the key it leaves; the fights' counting; what a press during a pause or a box does.
#include <algorithm>
#include <set>

#include "game/asset_check.h"
#include "game/language.h"
#include "game/scene_text.h"
#include "game_fixture.h"

namespace {

struct Scene {
  std::string key, next;
  std::vector<std::string> pictures;
  int boxes = 0;
  std::vector<std::string> cues;  // the scene's own cues; each box but "****"'s adds "1.wav"
  std::vector<std::string> music;
};

std::vector<std::string> Frames(const std::string& a, const std::string& b, const std::string& rest) {
  return {a + ".bmp", b + ".bmp", rest + ".bmp"};
}

// What every press shows and plays: its caption before and after, the pictures in
// order, the years drawn, the cues and the music.
std::vector<Scene> ExpectedStory() {
  std::vector<Scene> s{
      {"ＳＴＡＲＴボタン", "2面へいく", {"kako1.bmp"}, 0, {}, {"2.mid"}},
      {"2面へいく", "3面へいく", {"kako2.bmp"}, 0, {}, {}},
      {"3面へいく", "4面へいく", {"kako3.bmp"}, 0, {}, {}},
      {"4面へいく", "5面へいく", {"kako4.bmp"}, 0, {}, {}},
      {"5面へいく", "6面へいく", {"kako5.bmp"}, 0, {}, {}},
      {"6面へいく", "7面へいく", {"kako6.bmp"}, 0, {}, {}},
      {"7面へいく", "8面へいく", {"kako7.bmp"}, 0, {}, {}},
      {"8面へいく", "****", {}, 0, {"katan.wav"}, {"up.mid"}},
      {"****", "果てしなき流れの果てに", {"kako8.bmp"}, 1, {"katan.wav"}, {"not"}},
      {"果てしなき流れの果てに", "宇宙", {"uni1.bmp"}, 8, {"3.wav"}, {"1.mid"}},
      {"宇宙", "宇宙2", {"uni2.bmp"}, 0, {"2.wav"}, {}},
      {"宇宙2", "宇宙3", {}, 5, {}, {}},
      {"宇宙3", "宇宙4", {"uni3.bmp"}, 4, {"2.wav"}, {}},
      {"宇宙4", "宇宙5", {"uni4.bmp"}, 0, {"2.wav"}, {}},
      {"宇宙5", "ビッグクランチ", {}, 4, {}, {}},
      {"ビッグクランチ", "?", {"uni5.bmp"}, 0, {"2.wav"}, {"not"}},
      {"?", "!?", {}, 2, {}, {}},
      {"!?", "!!", {"uni6.bmp"}, 0, {"2.wav"}, {}},
      {"!!", "無", {}, 6, {}, {}},
      {"無", "猫",
       {"orv0.bmp", "orv1.bmp", "orv2.bmp", "orv3.bmp", "orv3a.bmp", "orv3b.bmp", "orv3c.bmp"}, 0, {"2.wav"},
       {"white.mid"}},
      {"猫", "つぎ", {"orv4.bmp"}, 6, {"2.wav"}, {}},
      {"つぎ", "中心", {"in0.bmp"}, 1, {"2.wav"}, {}},
      {"中心", "中心2", {"in1.bmp"}, 0, {"2.wav"}, {}},
      {"中心2", "ネコＦｉｇｈｔ！！", {"in2.bmp"}, 0, {"2.wav"}, {}},
      {"ネコＦｉｇｈｔ！！", "Ｆｉｇｈｔ！！", {"battle1.bmp"}, 0, {"4.wav", "2.wav"}, {}},
  };
  for (int press = 1; press <= 40; ++press) {
    Scene f{"Ｆｉｇｈｔ！！", "Ｆｉｇｈｔ！！", Frames("battle1", "battle2", "battle1"), press == 15 ? 1 : 0,
            {"1.wav", "3.wav"}, {}};
    if (press == 40) {
      f.next = "だれ！？";
      f.pictures.push_back("battle3.bmp");
      f.boxes = 3;
      f.music = {"light_e.mid"};
    }
    s.push_back(f);
  }
  s.push_back({"だれ！？", "分かった、クロイツ！！",
               {"battle3a.bmp", "battle3.bmp", "battle3a.bmp", "battle3.bmp", "battle3a.bmp", "battle3.bmp",
                "battle3a.bmp"},
               8, {"1.wav"}, {}});
  for (int press = 1; press <= 70; ++press) {
    Scene f{"分かった、クロイツ！！", "分かった、クロイツ！！",
            press <= 16 ? Frames("battle4", "battle5", "battle4") : Frames("battle5a", "battle5b", "battle4"),
            press == 15 || press == 30 || press == 45 ? 1 : 0, {"1.wav", "3.wav"}, {}};
    if (press == 70) {
      f.next = "そして・・・";
      f.pictures.push_back("battle6.bmp");
      f.boxes = 1;
      f.cues.push_back("kaminari.wav");
      f.music = {"not"};
    }
    s.push_back(f);
  }
  const std::vector<Scene> ending{
      {"そして・・・", "・・・", {}, 1, {"baku.wav"}, {}},
      {"・・・", "・・・・", {"end1.bmp"}, 0, {"baku2.wav"}, {"y.mid"}},
      {"・・・・", "きっと。", {}, 5, {"2.wav"}, {}},
      {"きっと。", "、、、、", {"end2.bmp", "end3.bmp", "end4.bmp", "end5.bmp"}, 0, {"2.wav"}, {}},
      {"、、、、", "・・・・・", {"end6.bmp", "end6a.bmp", "end7.bmp"}, 1, {"2.wav"}, {}},
      {"・・・・・", "・・・・・", {"end8.bmp"}, 0, {"2.wav"}, {}},
  };
  s.insert(s.end(), ending.begin(), ending.end());
  return s;
}

}  // namespace

using Story = GameTest;

TEST_F(Story, PlaysFromTheFirstPressToTheDisabledButton) {
  PlayToTheEnd();
  const std::vector<Press> presses = Presses(trace_);
  const std::vector<Scene> expected = ExpectedStory();
  ASSERT_EQ(presses.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Scene& e = expected[i];
    const Press& p = presses[i];
    SCOPED_TRACE("press " + std::to_string(i + 1) + " on " + e.key);
    EXPECT_EQ(p.key, e.key);
    EXPECT_EQ(p.caption, e.next);
    EXPECT_EQ(p.pictures, e.pictures);
    EXPECT_EQ(static_cast<int>(p.boxes.size()), e.boxes);
    std::vector<std::string> cues = e.cues;
    for (int b = 0; b < e.boxes - (e.key == "****" ? 1 : 0); ++b) cues.push_back("1.wav");
    EXPECT_EQ(p.cues, cues);
    EXPECT_EQ(p.music, e.music);
  }
  EXPECT_FALSE(Form().start_b.Enabled());
  EXPECT_EQ(Form().start_b.Caption(), "・・・・・");
  EXPECT_EQ(Form().pushCount, 40);
  EXPECT_EQ(Form().fightCount, 70);
  EXPECT_TRUE(Traced({"\"kind\":\"error\""}).empty());
}

// The story's text is its table of lines: a whole playthrough shows every line
// of it (in a box, or drawn on a picture) and no other, but for the years. What
// is made from the table (the page's glyph atlas) would lack a line left out.
TEST_F(Story, ShowsEveryLineOfItsTableAndNoOther) {
  PlayToTheEnd();
  std::set<std::string> shown;
  for (const std::string& line : trace_) {
    const std::string ev = Field(line, "ev"), shownText = Field(line, "text");
    const bool years = shownText.size() > 6 && shownText.compare(shownText.size() - 6, 6, "年後") == 0 &&
                       std::all_of(shownText.begin(), shownText.end() - 6, [](char c) { return c >= '0' && c <= '9'; });
    if (ev == "box" || (ev == "text" && !years)) shown.insert(shownText);
  }
  std::set<std::string> table;
  for (const text::NamedLine& named : text::kEveryLine) table.insert(Shown(*named.line));
  EXPECT_EQ(std::size(text::kEveryLine), table.size()) << "a line is in the table twice";
  EXPECT_EQ(shown, table);
}

// `orvan4 --check` must look at what the story really loads: every file of a
// playthrough is on its list, and nothing else but the title picture not drawn.
TEST_F(Story, TheDataCheckListsExactlyTheFilesTheStoryLoads) {
  PlayToTheEnd();
  std::set<std::string> loaded{"dat/1.wav"};  // the click and the box cue, loaded at start-up
  for (const std::string& line : trace_) {
    const std::string ev = Field(line, "ev");
    if (ev == "load") loaded.insert(Field(line, "file"));
    if (ev == "cue") loaded.insert("dat/" + Field(line, "file"));
    if (ev == "music" && !Field(line, "name").empty() && Field(line, "name") != "not")
      loaded.insert("dat/" + Field(line, "name"));
  }
  loaded.insert({"cg/title.bmp", "cg/title_s.bmp"});  // one of them, by the draw
  const std::set<std::string> listed(GameAssetFiles().begin(), GameAssetFiles().end());
  EXPECT_EQ(listed.size(), GameAssetFiles().size()) << "a file is listed twice";
  EXPECT_EQ(listed, loaded);
}

TEST_F(Story, TheCountUpShowsEveryYearOnceAtItsPaceThenTheCounterGoesOn) {
  Form().start_b.SetCaption("7面へいく");
  Play("press\nwait 100\npress\nwait 12000");
  std::vector<std::string> labels;
  std::vector<std::uint64_t> sleeps;
  bool inCountUp = false;
  for (const std::string& line : trace_) {
    if (Field(line, "ev") == "text" && Field(line, "text") == std::string(text::kSinceThen.body)) inCountUp = true;
    if (!inCountUp) continue;
    if (Field(line, "ev") == "text" && Field(line, "y") == "85") labels.push_back(Field(line, "text"));
    if (Field(line, "ev") == "sleep") sleeps.push_back(std::stoull(Field(line, "ms")));
    if (Field(line, "ev") == "timer" && Field(line, "name") == "Timer4") break;
  }
  ASSERT_EQ(labels.size(), 31u);
  for (int year = 1; year <= 31; ++year) EXPECT_EQ(labels[static_cast<std::size_t>(year - 1)], std::to_string(year) + "年後");
  std::uint64_t total = 0;
  for (auto ms : sleeps) total += ms;
  EXPECT_EQ(sleeps.front(), 1000u);
  EXPECT_EQ(total, 1000u + 2 * 500 + 4 * 250 + 8 * 125 + 16 * 75);
  // The counter then ticks on from 32, as fast as the timer allows.
  const auto after = Traced({"\"ev\":\"text\"", "\"text\":\"32年後\""});
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(Form().Timer4.Enabled());
  // The count-up ran from 100 to 5300 ms; from then until the script ends at 12100 ms
  // the counter ticks every 10 ms, the fastest a timer goes.
  EXPECT_EQ(Form().yearsCounter, 31 + (12100 - 5300) / 10);
}

TEST_F(Story, PressesDuringAPauseAreCountedOneByOneAfterwards) {
  Form().start_b.SetCaption("Ｆｉｇｈｔ！！");
  // Seven presses in one burst: the first runs its animation, the others wait.
  Play("press 7");
  EXPECT_EQ(Form().pushCount, 7);
  EXPECT_EQ(Presses(trace_).size(), 7u);
}

TEST_F(Story, PressesWhileABoxIsOpenAreIgnored) {
  Form().start_b.SetCaption("Ｆｉｇｈｔ！！");
  Form().pushCount = 14;
  // The 15th press opens the count box; three presses made while it is open are dropped.
  Play("press\nwait 200\npress 3\nwait 200\nok\nwait 200");
  EXPECT_EQ(Form().pushCount, 15);
  EXPECT_EQ(Traced({"\"ev\":\"box\""}).size(), 1u);
}

TEST_F(Story, AnUnlistedCaptionReplaysTheOpeningAndTheFightsKeepTheirCounts) {
  Form().pushCount = 40;
  Form().fightCount = 70;
  Form().start_b.SetCaption("黄色い");
  Play("press\nwait 100");
  EXPECT_EQ(Form().start_b.Caption(), "2面へいく");
  EXPECT_FALSE(Form().Timer1.Enabled());
  // A fight reached again ends on its first press, without any count box.
  Form().start_b.SetCaption("Ｆｉｇｈｔ！！");
  trace_.clear();
  Play("press\nok\nok\nok");
  EXPECT_EQ(Form().start_b.Caption(), "だれ！？");
  EXPECT_EQ(Form().pushCount, 41);
  const auto boxes = Traced({"\"ev\":\"box\""});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(Field(boxes[0], "text"), text::kWillNotBudge.Box());
  Form().start_b.SetCaption("分かった、クロイツ！！");
  Play("press\nok");
  EXPECT_EQ(Form().start_b.Caption(), "そして・・・");
}

TEST_F(Story, KeysMatchOnlyExactly) {
  const std::pair<std::string, std::string> cases[] = {
      {"・・・", "・・・・"},         // three dots: the blast's aftermath
      {"・・・・", "きっと。"},       // four dots: the last conversation
      {"・・・・・・", "2面へいく"},  // six dots: no key, so the opening
      {"?", "!?"},
      {"!?", "!!"},
      {"！？", "2面へいく"},          // full width: no key
      {" 宇宙", "2面へいく"},         // no trimming
      {"ｆｉｇｈｔ！！", "2面へいく"},  // no case folding
  };
  for (const auto& [key, next] : cases) {
    Form().start_b.SetCaption(key);
    Play("press\nwait 50\nok\nok\nok\nok\nok\nok");
    EXPECT_EQ(Form().start_b.Caption(), next) << key;
  }
}

TEST_F(Story, TextTakesTheStyleOfThePictureItIsDrawnOn) {
  // The opening draws right after loading its picture: the fresh style.
  Play("press");
  // The count-up draws on the picture of the previous press: the scene style.
  Form().start_b.SetCaption("8面へいく");
  Play("press");
  const auto fresh = Traced({"\"ev\":\"text\"", "かつて"});
  const auto scene = Traced({"\"ev\":\"text\"", "それから"});
  ASSERT_EQ(fresh.size(), 1u);
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(Field(fresh[0], "color"), "#000000");
  EXPECT_EQ(Field(fresh[0], "fill"), "#FFFFFF");
  EXPECT_EQ(Field(fresh[0], "font"), "ＭＳ Ｐゴシック");
  EXPECT_EQ(Field(fresh[0], "pt"), "9");
  EXPECT_EQ(Field(scene[0], "color"), "#FFFFFF");
  EXPECT_EQ(Field(scene[0], "fill"), "#000000");
  EXPECT_EQ(Field(scene[0], "font"), "ＭＳ ゴシック");
  EXPECT_EQ(Field(scene[0], "pt"), "8");
}

TEST_F(Story, TheWhiteBurstRunsAllItsStepsThenWhitensThePicture) {
  Form().Timer1.SetEnabled(false);  // as the opening left it: no title wipe drawing over the blast
  Form().start_b.SetCaption("そして・・・");
  Play("press\nok");
  const auto ellipses = Traced({"\"ev\":\"ellipse\""});
  ASSERT_EQ(ellipses.size(), 301u);
  EXPECT_EQ(Field(ellipses.back(), "rect"), "[-225,-250,375,350]");
  const platform::Bitmap& picture = Form().cg.Picture();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 150; ++x) ASSERT_EQ(picture.Pixel(x, y), platform::kWhite) << x << "," << y;
  // The burst takes at least its 301 one-millisecond pauses.
  EXPECT_EQ(Traced({"\"ev\":\"sleep\"", "\"ms\":1}"}).size(), 301u);
}

TEST_F(Story, TheFinalSceneDisablesTheButtonForGood) {
  Form().start_b.SetCaption("・・・・・");
  Play("press\nwait 100\npress 3\nkey space\nkey enter");
  EXPECT_FALSE(Form().start_b.Enabled());
  EXPECT_EQ(Presses(trace_).size(), 1u);
  EXPECT_EQ(Form().start_b.Caption(), "・・・・・");
}
