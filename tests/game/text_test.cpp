// Every line of the story: its length in characters and its tag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>

#include "game/scene_text.h"
#include "platform/utf8.h"

using namespace text;

namespace {

struct Expected {
  const Line* line;
  std::size_t length;  // characters after the tag, brackets included
  std::string_view tag;
};

const Expected kLines[] = {
    {&kOnceUponATime, 6, ""}, {&kAlwaysFighting1, 10, ""}, {&kAlwaysFighting2, 8, ""}, {&kScorchedCity, 10, ""},
    {&kDoll1, 7, ""}, {&kDoll2, 7, ""}, {&kFriend, 11, ""}, {&kHeFought1, 2, ""}, {&kHeFought2, 6, ""},
    {&kSinceThen, 7, ""}, {&kTimePassed, 9, ""},
    {&kLookAtTheStars, 19, kRodi}, {&kYouUnderstandNothing, 18, kHero}, {&kHuh, 4, kRodi},
    {&kYearsBeyondMeasure, 22, kHero}, {&kWhatOfTheUniverse, 21, kRodi}, {&kFusedClusters, 33, kHero},
    {&kGalaxiesFused, 11, kRodi}, {&kLastStars, 23, kHero},
    {&kBlackHole, 35, ""}, {&kFinalAge, 10, ""}, {&kMankindGone, 29, kRodi}, {&kNotStrongEnough, 26, kHero},
    {&kSilence, 6, kRodi},
    {&kTimeRushes, 24, ""}, {&kBeyondCosmicSpeed, 19, kRodi}, {&kSlowestFlow, 29, kHero}, {&kThenWe, 8, kRodi},
    {&kItHasBegun, 14, kHero}, {&kIsThisTheCrunch, 14, kRodi}, {&kNobodyCanKnow, 38, kHero},
    {&kWeWillDieToo, 19, kRodi},
    {&kSurprise, 2, ""}, {&kLookThere, 10, kRodi},
    {&kImpossible, 8, kHero}, {&kThereArePeople, 9, kRodi}, {&kStillAlive, 21, kHero},
    {&kArtificialStars, 17, ""}, {&kSurvivedThisLong, 24, kRodi}, {&kLittleTimeLeft, 25, ""},
    {&kOrvanAlarm, 10, kRodi}, {&kForgiveMe, 12, kHero}, {&kCannotAbandonThem, 19, ""},
    {&kOrvanDrawnOut, 13, kRodi}, {&kComeContraction, 21, kHero}, {&kIWillStopIt, 30, ""}, {&kTheCentre, 18, ""},
    {&kPressingHarder, 28, ""}, {&kWillNotBudge, 24, ""}, {&kIsThisTheEnd, 8, ""}, {&kSomeoneCalls, 10, kUnseen},
    {&kComingToo, 19, kRodi}, {&kGoHome, 31, kHeroShort}, {&kIKnow, 10, kRodi}, {&kNeverAgain, 59, kHeroShort},
    {&kIUnderstand, 10, kRodi}, {&kCannotAbandonYou, 24, ""}, {&kWhySoFar, 17, kHeroShort}, {&kFriends, 7, kRodi},
    {&kFirmBelief, 10, ""}, {&kTwoTogether, 21, ""}, {&kALittleMore, 16, ""}, {&kBlast, 11, ""},
    {&kDots, 6, ""}, {&kNoGoingBack, 14, kHeroShort}, {&kWhatBecomesOfThem, 19, kRodi},
    {&kIDoNotKnow, 10, kHeroShort}, {&kAllRightSurely, 17, ""}, {&kSurely, 7, ""}, {&kShineAgain, 11, ""},
};

}  // namespace

TEST(StoryText, EveryLineHasItsLengthAndItsSpeaker) {
  for (const Expected& e : kLines) {
    const std::string body(e.line->body);
    SCOPED_TRACE(body);
    EXPECT_EQ(platform::Utf8Length(body), e.length);
    EXPECT_EQ(e.line->tag, e.tag);
    // Spoken lines, tagged or not, are wholly in corner brackets; bare lines have none.
    const bool spoken = body.rfind("『", 0) == 0;
    EXPECT_EQ(spoken, body.size() >= 3 && body.compare(body.size() - 3, 3, "』") == 0);
    if (!e.tag.empty()) {
      EXPECT_TRUE(spoken);
    }
    EXPECT_EQ(body.find("『", 1), std::string::npos);
  }
  // The one line on two lines: two carriage returns and seven spaces between its parts.
  EXPECT_NE(std::string(kNeverAgain.body).find("、\r\r       お前"), std::string::npos);
  // The location caption holds one ideographic space.
  const std::string centre(kTheCentre.body);
  EXPECT_NE(centre.find("\u3000"), std::string::npos);
  EXPECT_EQ(centre.find("\u3000"), centre.rfind("\u3000"));
  // Tags are half-width: the hero's short tag is D, the half-width dot and his initial.
  EXPECT_EQ(kHeroShort, "D\uFF65\uFF75");
}

TEST(StoryText, TheTableOfEveryLineHoldsEachLineOnce) {
  // What needs every line (the glyph atlas) reads that table: a line left out of
  // it would draw as a gap.
  const std::set<const Line*> table(std::begin(kEveryLine), std::end(kEveryLine));
  EXPECT_EQ(table.size(), std::size(kEveryLine));
  std::set<const Line*> lines;
  for (const Expected& e : kLines) lines.insert(e.line);
  EXPECT_EQ(table, lines);
}
