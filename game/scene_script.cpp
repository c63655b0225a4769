// The story, one scene a press. Each scene is the list of what the player sees and
// hears, in order, and the key of the next scene written at its fixed place.
#include <map>

#include "game/stage.h"
#include "game/unit1.h"

using namespace text;
using platform::kBlack;

namespace {

// ===== Prologue: his past battles ========================================

void Opening(Stage& s) {
  // Plays for any caption that Table does not hold, and that is how the story begins.
  s.Form().Timer1.SetEnabled(false);  // the title wipe stops on its last frame
  s.PlayMusic("2.mid");
  s.ShowPicture("kako1.bmp");
  s.DrawLine(0, 0, kOnceUponATime);
  s.PlayClick();
  // Each scene ends by writing the next scene's key. The key must match a Table key exactly, or
  // the next press falls back to Opening and the story starts again.
  s.Caption("2面へいく");
}

void Stage2(Stage& s) {
  s.ShowPicture("kako2.bmp");
  s.DrawLine(0, 0, kAlwaysFighting1);
  s.DrawLine(0, 12, kAlwaysFighting2);
  s.PlayClick();
  s.Caption("3面へいく");
}

void Stage3(Stage& s) {
  s.ShowPicture("kako3.bmp");
  s.DrawLine(0, 0, kScorchedCity);
  s.PlayClick();
  s.Caption("4面へいく");
}

void Stage4(Stage& s) {
  s.ShowPicture("kako4.bmp");
  s.DrawLine(0, 0, kDoll1);
  s.DrawLine(30, 85, kDoll2);
  s.PlayClick();
  s.Caption("5面へいく");
}

void Stage5(Stage& s) {
  s.ShowPicture("kako5.bmp");
  s.DrawLine(0, 0, kFriend);
  s.PlayClick();
  s.Caption("6面へいく");
}

void Stage6(Stage& s) {
  s.ShowPicture("kako6.bmp");
  s.DrawLine(0, 0, kHeFought1);
  s.DrawLine(30, 85, kHeFought2);
  s.PlayClick();
  s.Caption("7面へいく");
}

void Stage7(Stage& s) {
  s.ShowPicture("kako7.bmp");
  s.PlayClick();
  // This is set one press early. When Stage8 turns Timer4 on after drawing 31 by hand, the counter
  // already stands at 31.
  s.Form().yearsCounter = 31;
  s.Caption("8面へいく");
}

// ===== The years rush by ==================================================

void Stage8(Stage& s) {
  // Drawn on the picture of the previous press, so in the scene style: white on black.
  s.DrawLine(0, 0, kSinceThen);
  // Drawn at x=20 and y=85; the same 85 is used for the lower lines in Stage4 and Stage6.
  s.DrawLine(20, 85, TForm1::YearsLabel(1));
  s.Caption("****");
  s.PlayCue("katan.wav");
  s.PlayMusic("up.mid");
  s.PaintNow();
  s.Pause(1000);
  // The years come faster and faster: 2 and 3 slowly, then 4 to 7, 8 to 15, 16 to 31.
  for (int year = 2; year <= 31; ++year) {
    // Years 2–3 take 500 ms each (1000), 4–7 take 250 (1000), 8–15 take 125 (1000) and 16–31 take
    // 75 (1200). With the 1000 ms pause before them, the rush lasts about 5.2 s.
    const std::uint32_t ms = year <= 3 ? 500 : year <= 7 ? 250 : year <= 15 ? 125 : 75;
    s.HoldLine(TForm1::YearsLabel(year), ms);
  }
  s.Form().Timer4.SetEnabled(true);  // the counter goes on by itself from 32
}

void Stars(Stage& s) {
  s.PlayCue("katan.wav");
  s.ShowBox(kTimePassed);  // the years keep counting behind the box
  s.FillPicture(kBlack);
  s.PaintNow();
  s.ShowPicture("kako8.bmp");
  // Timer4 is stopped only after the box, the black fill and kako8.bmp.
  s.Form().Timer4.SetEnabled(false);
  s.PlayMusic("not");
  s.PlayClick();
  s.Caption("果てしなき流れの果てに");
}

// ===== At the end of the universe ========================================

void EndlessFlow(Stage& s) {
  s.PlayMusic("1.mid");
  s.ShowPicture("uni1.bmp");
  s.PlayCue("3.wav");
  s.SayLine(kLookAtTheStars);
  s.SayLine(kYouUnderstandNothing);
  s.SayLine(kHuh);
  s.SayLine(kYearsBeyondMeasure);
  s.SayLine(kWhatOfTheUniverse);
  s.SayLine(kFusedClusters);
  s.SayLine(kGalaxiesFused);
  s.SayLine(kLastStars);
  s.Caption("宇宙");
}

void Universe(Stage& s) {
  s.ShowPicture("uni2.bmp");
  s.PlayCue("2.wav");
  s.Caption("宇宙2");
}

void Universe2(Stage& s) {
  s.SayLine(kBlackHole);
  s.SayLine(kFinalAge);
  s.SayLine(kMankindGone);
  s.SayLine(kNotStrongEnough);
  s.SayLine(kSilence);
  s.Caption("宇宙3");
}

void Universe3(Stage& s) {
  s.ShowPicture("uni3.bmp");
  s.PlayCue("2.wav");
  s.SayLine(kTimeRushes);
  s.SayLine(kBeyondCosmicSpeed);
  s.SayLine(kSlowestFlow);
  s.SayLine(kThenWe);
  s.Caption("宇宙4");
}

void Universe4(Stage& s) {
  s.ShowPicture("uni4.bmp");
  s.PlayCue("2.wav");
  s.Caption("宇宙5");
}

void Universe5(Stage& s) {
  s.SayLine(kItHasBegun);
  s.SayLine(kIsThisTheCrunch);
  s.SayLine(kNobodyCanKnow);
  s.SayLine(kWeWillDieToo);
  s.Caption("ビッグクランチ");
}

void BigCrunch(Stage& s) {
  s.PlayMusic("not");
  s.ShowPicture("uni5.bmp");
  s.PlayCue("2.wav");
  s.Caption("?");
}

void Question(Stage& s) {
  s.SayLine(kSurprise);
  s.SayLine(kLookThere);
  s.Caption("!?");
}

void Surprise(Stage& s) {
  s.ShowPicture("uni6.bmp");
  s.PlayCue("2.wav");
  s.Caption("!!");
}

void People(Stage& s) {
  s.SayLine(kImpossible);
  s.SayLine(kThereArePeople);
  s.SayLine(kStillAlive);
  s.SayLine(kArtificialStars);
  s.SayLine(kSurvivedThisLong);
  s.SayLine(kLittleTimeLeft);
  s.Caption("無");
}

// ===== The dive to the centre =============================================

void Nothingness(Stage& s) {
  s.PlayCue("2.wav");
  s.Caption("猫");
  s.PlayMusic("white.mid");
  // Six frames of 50 ms each, 300 ms in all, and then orv3c.bmp stays up. The caption "猫" is
  // already set before the animation runs.
  for (const char* frame : {"orv0.bmp", "orv1.bmp", "orv2.bmp", "orv3.bmp", "orv3a.bmp", "orv3b.bmp"})
    s.HoldPicture(frame, 50);
  s.ShowPicture("orv3c.bmp");
}

void Cat(Stage& s) {
  s.PlayCue("2.wav");
  s.Caption("つぎ");
  s.SayLine(kOrvanAlarm);
  s.SayLine(kForgiveMe);
  s.SayLine(kCannotAbandonThem);
  s.SayLine(kOrvanDrawnOut);
  s.SayLine(kComeContraction);
  s.SayLine(kIWillStopIt);
  s.ShowPicture("orv4.bmp");
}

void Next(Stage& s) {
  s.PlayCue("2.wav");
  s.Caption("中心");
  s.FillPicture(kBlack, kBlack);
  s.PaintNow();
  s.SayLine(kTheCentre);
  s.ShowPicture("in0.bmp");
}

void Centre(Stage& s) {
  s.PlayCue("2.wav");
  s.Caption("中心2");
  s.ShowPicture("in1.bmp");
}

void Centre2(Stage& s) {
  s.PlayCue("2.wav");
  s.Caption("ネコＦｉｇｈｔ！！");
  s.ShowPicture("in2.bmp");
}

void CatFight(Stage& s) {
  s.PlayCue("4.wav");
  s.PlayCue("2.wav");
  s.ShowPicture("battle1.bmp");
  s.Caption("Ｆｉｇｈｔ！！");
}

// ===== The first fight: alone against the contracting universe ==========

void Fight(Stage& s) {
  TForm1& f = s.Form();
  s.PlayCue("1.wav");
  s.PlayCue("3.wav");
  // Each press is one mash step. The caption stays "Ｆｉｇｈｔ！！", so every press plays Fight again
  // until pushCount reaches 40.
  s.MashStep("battle1.bmp", "battle2.bmp", "battle1.bmp");
  ++f.pushCount;
  // Said once, on the press that brings pushCount to 15.
  if (f.pushCount == 15) s.SayLine(kPressingHarder);
  if (f.pushCount < 40) return;

  s.PlayMusic("light_e.mid");
  s.ShowPictureNow("battle3.bmp");
  s.SayLine(kWillNotBudge);
  s.SayLine(kIsThisTheEnd);
  s.SayLine(kSomeoneCalls);
  s.Caption("だれ！？");
}

// ===== Rodi comes =========================================================

void WhoIsIt(Stage& s) {
  // While they talk the button reads "黄色い", which is no key.
  auto talk = [&s](const char* picture, const Line& line) {
    s.ShowPicture(picture);
    // kTalkCaption is not a key, so a press handled while it shows would play Opening. The last
    // Caption in WhoIsIt puts a key back.
    s.Caption(kTalkCaption);
    s.SayLine(line);
  };
  s.PlayCue("1.wav");
  talk("battle3a.bmp", kComingToo);
  talk("battle3.bmp", kGoHome);
  talk("battle3a.bmp", kIKnow);
  talk("battle3.bmp", kNeverAgain);
  talk("battle3a.bmp", kIUnderstand);
  // Said over the same picture and caption as the line before it.
  s.SayLine(kCannotAbandonYou);
  talk("battle3.bmp", kWhySoFar);
  talk("battle3a.bmp", kFriends);
  s.Caption("分かった、クロイツ！！");
}

// ===== The second fight: the two together =================================

void Together(Stage& s) {
  TForm1& f = s.Form();
  s.PlayCue("1.wav");
  s.PlayCue("3.wav");
  // From the 17th press they are gaining ground.
  if (f.fightCount <= 15) s.MashStep("battle4.bmp", "battle5.bmp", "battle4.bmp");
  else s.MashStep("battle5a.bmp", "battle5b.bmp", "battle4.bmp");
  ++f.fightCount;
  // Each line fires on one press only, when the count reaches 15, 30 or 45. The else-if order
  // changes nothing.
  if (f.fightCount == 30) s.SayLine(kFirmBelief);
  else if (f.fightCount == 15) s.SayLine(kTwoTogether);
  else if (f.fightCount == 45) s.SayLine(kALittleMore);
  // The fight ends on the press that brings fightCount to 70.
  if (f.fightCount < 70) return;

  s.PlayCue("kaminari.wav");
  s.ShowPictureNow("battle6.bmp");
  s.PlayMusic("not");
  s.SayLine(kBlast);
  s.Caption("そして・・・");
}

// ===== The ending ==========================================================

void AndThen(Stage& s) {
  s.PlayCue("baku.wav");
  s.WhiteBurst();
  s.SayLine(kDots);
  s.Caption("・・・");
}

void Ending1(Stage& s) {
  s.PlayCue("baku2.wav");
  s.ShowPicture("end1.bmp");
  s.PlayMusic("y.mid");
  s.Caption("・・・・");
}

void Ending2(Stage& s) {
  s.PlayCue("2.wav");
  s.SayLine(kNoGoingBack);
  s.SayLine(kWhatBecomesOfThem);
  s.SayLine(kIDoNotKnow);
  s.SayLine(kAllRightSurely);
  s.SayLine(kSurely);
  s.Caption("きっと。");
}

void Surely(Stage& s) {
  s.PlayCue("2.wav");
  // Three frames of 500 ms each, then end5.bmp is shown at once, 1.5 s in all.
  s.HoldPicture("end2.bmp", 500);
  s.HoldPicture("end3.bmp", 500);
  s.HoldPicture("end4.bmp", 500);
  s.ShowPictureNow("end5.bmp");
  s.Caption("、、、、");
}

void Commas(Stage& s) {
  s.PlayCue("2.wav");
  // Two frames of 800 ms and an 800 ms pause: 2.4 s before the last line is said.
  s.HoldPicture("end6.bmp", 800);
  s.HoldPicture("end6a.bmp", 800);
  s.ShowPictureNow("end7.bmp");
  s.Pause(800);
  s.SayLine(kShineAgain);
  s.Caption("・・・・・");
}

void TheEnd(Stage& s) {
  s.PlayCue("2.wav");
  s.ShowPicture("end8.bmp");
  // No Caption is set here. The button still reads "・・・・・", which is TheEnd's own key.
  s.Form().start_b.SetEnabled(false);  // the story is over; the caption stays
}

using Scene = void (*)(Stage&);

// Keys in story order; the opening plays for any caption that is not one of them.
const std::vector<std::pair<std::string, Scene>>& Table() {
  // Table order is story order, and SceneKeys keeps that order. byKey is built by inserting in
  // this order, so if a key appeared twice, only its first scene would be reached.
  static const std::vector<std::pair<std::string, Scene>> table{
      {"2面へいく", Stage2},
      {"3面へいく", Stage3},
      {"4面へいく", Stage4},
      {"5面へいく", Stage5},
      {"6面へいく", Stage6},
      {"7面へいく", Stage7},
      {"8面へいく", Stage8},
      {"****", Stars},
      {"果てしなき流れの果てに", EndlessFlow},
      {"宇宙", Universe},
      {"宇宙2", Universe2},
      {"宇宙3", Universe3},
      {"宇宙4", Universe4},
      {"宇宙5", Universe5},
      {"ビッグクランチ", BigCrunch},
      {"?", Question},
      {"!?", Surprise},
      {"!!", People},
      {"無", Nothingness},
      {"猫", Cat},
      {"つぎ", Next},
      {"中心", Centre},
      {"中心2", Centre2},
      {"ネコＦｉｇｈｔ！！", CatFight},
      {"Ｆｉｇｈｔ！！", Fight},
      {"だれ！？", WhoIsIt},
      {"分かった、クロイツ！！", Together},
      {"そして・・・", AndThen},
      {"・・・", Ending1},
      {"・・・・", Ending2},
      {"きっと。", Surely},
      {"、、、、", Commas},
      {"・・・・・", TheEnd},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& SceneKeys() {
  // Built once, on the first call, from Table's keys in Table's order.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const auto& [key, scene] : Table()) k.push_back(key);
    return k;
  }();
  return keys;
}

void PlayScene(Stage& stage, const std::string& key) {
  // Keys match only exactly: no trimming, no folding of case or width.
  static const std::map<std::string, Scene> byKey(Table().begin(), Table().end());
  // A miss, such as kTalkCaption or any caption that is not in Table, runs Opening.
  auto it = byKey.find(key);
  (it == byKey.end() ? Opening : it->second)(stage);
}
