// Every line the story draws on its pictures or shows in a box.
//
// Spoken lines are a speaker's tag followed by the line in 『』; a box that starts
// with 『 is spoken without a tag; bare lines (narration, thoughts, the location
// caption) have neither. The hero speaks as the full tag until he reaches the
// centre of the universe, then under the short one.
#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace text {

struct Line {
  std::string_view tag;   // empty for untagged and bare lines
  std::string_view body;  // what follows the tag, brackets included
  std::string Box() const { return std::string(tag) + std::string(body); }
};

inline constexpr std::string_view kHero = "D･ｵﾙｳﾞｧﾝ";
inline constexpr std::string_view kHeroShort = "D･ｵ";
inline constexpr std::string_view kRodi = "rodi";
inline constexpr std::string_view kUnseen = "？";

// ---- The prologue, drawn on his past battles ----
inline constexpr Line kOnceUponATime{"", "かつて・・・"};
inline constexpr Line kAlwaysFighting1{"", "彼は、いつの時代でも"};
inline constexpr Line kAlwaysFighting2{"", "戦い続けていた。"};
inline constexpr Line kScorchedCity{"", "ある時は、焦土の街で"};
inline constexpr Line kDoll1{"", "ある時は人形と"};
inline constexpr Line kDoll2{"", "命を賭けて戦い"};
inline constexpr Line kFriend{"", "ある時は、かつての友と"};
inline constexpr Line kHeFought1{"", "彼は"};
inline constexpr Line kHeFought2{"", "戦い続けた。"};

// ---- The years ----
inline constexpr Line kSinceThen{"", "それから・・・"};
inline constexpr Line kTimePassed{"", "長い時が過ぎ去った"};

// ---- At the end of the universe ----
inline constexpr Line kLookAtTheStars{kRodi, "『オルヴァン、見てよ！星がきれいだよ』"};
inline constexpr Line kYouUnderstandNothing{kHero, "『はは、お前は何も分かっていないな』"};
inline constexpr Line kHuh{kRodi, "『え？』"};
inline constexpr Line kYearsBeyondMeasure{kHero, "『あれから計り知れない程の年月が流れたのだ』"};
inline constexpr Line kWhatOfTheUniverse{kRodi, "『それじゃあ、宇宙はどうなっちゃったの？』"};
inline constexpr Line kFusedClusters{kHero, "『今見えている星々は、いくつもの銀河団が融合してできたものなのだ』"};
inline constexpr Line kGalaxiesFused{kRodi, "『銀河が融合・・・？』"};
inline constexpr Line kLastStars{kHero, "『あれが、この宇宙に残された最後の星々なのだ』"};

inline constexpr Line kBlackHole{"", "『中心には銀河団の何倍もの質量の、目に見えぬ巨大ブラックホールがある』"};
inline constexpr Line kFinalAge{"", "『宇宙の最終時代だ』"};
inline constexpr Line kMankindGone{kRodi, "『それじゃあ、人類はやっぱりみんな滅んでしまったのかな？』"};
inline constexpr Line kNotStrongEnough{kHero, "『人間は、こんな力場の中で生きられるほど強くはない』"};
inline constexpr Line kSilence{kRodi, "『・・・・』"};

inline constexpr Line kTimeRushes{"", "『今この瞬間にも、時は凄まじい速さで流れている』"};
inline constexpr Line kBeyondCosmicSpeed{kRodi, "『宇宙速度を超えて飛んでるからなの？』"};
inline constexpr Line kSlowestFlow{kHero, "『そうだ。我々は今、この宇宙で最も遅い時の流れの中にいる』"};
inline constexpr Line kThenWe{kRodi, "『じゃあ・・・』"};

inline constexpr Line kItHasBegun{kHero, "『どうやら、始まったようだ』"};
inline constexpr Line kIsThisTheCrunch{kRodi, "『これが、ビッグクランチ？』"};
inline constexpr Line kNobodyCanKnow{kHero, "『そうだ、宇宙の収縮が始まったのだ。ここから先は、もう誰にも何も分からない』"};
inline constexpr Line kWeWillDieToo{kRodi, "『オルヴァン、僕たちも死んじゃうの？』"};

inline constexpr Line kSurprise{"", "！？"};
inline constexpr Line kLookThere{kRodi, "『あっ！あれ見て！』"};

inline constexpr Line kImpossible{kHero, "『まさか・・・』"};
inline constexpr Line kThereArePeople{kRodi, "『人間がいるよ！』"};
inline constexpr Line kStillAlive{kHero, "『こんな状況で、まだ生きているというのか』"};
inline constexpr Line kArtificialStars{"", "『人工の恒星系を形作っているのか』"};
inline constexpr Line kSurvivedThisLong{kRodi, "『でも、みんなこんなに長い間生き延びてきたんだ』"};
inline constexpr Line kLittleTimeLeft{"", "『宇宙が無に還るまで、もうほとんど時間がないのに』"};

// ---- The dive ----
inline constexpr Line kOrvanAlarm{kRodi, "『オ、オルヴァン！』"};
inline constexpr Line kForgiveMe{kHero, "『許してくれ、ロディ！』"};
inline constexpr Line kCannotAbandonThem{"", "『あの人たちを見捨てることはできない』"};
inline constexpr Line kOrvanDrawnOut{kRodi, "『オルヴァーーーーーン！』"};
inline constexpr Line kComeContraction{kHero, "『ふはははは！来るがいい、宇宙の収縮よ！』"};
inline constexpr Line kIWillStopIt{"", "『宇宙の収縮は、このオルヴァンがこの手で必ず止めてみせる！』"};
inline constexpr Line kTheCentre{"", "宇宙の中心・最深部　ポイントＺ－００"};

// ---- The first fight ----
inline constexpr Line kPressingHarder{"", "押し返すどころか、宇宙はますます強く押し込んでくる・・・"};
inline constexpr Line kWillNotBudge{"", "だめだ、びくともしない・・・体が押し潰されそうだ"};
inline constexpr Line kIsThisTheEnd{"", "ここまでか・・・"};
inline constexpr Line kSomeoneCalls{kUnseen, "『オルヴァーン！！』"};

// ---- Rodi comes ----
inline constexpr Line kComingToo{kRodi, "『ぼ、僕も一緒に行く！一緒に戦うよ！』"};
inline constexpr Line kGoHome{kHeroShort, "『ロディ、今すぐ帰れ！お前の体ではこの空間の圧力に耐えられん』"};
inline constexpr Line kIKnow{kRodi, "『うん、知ってるよ』"};
inline constexpr Line kNeverAgain{kHeroShort,
                                  "『たとえ収縮を止められたとしても、\r\r       "
                                  "お前はもう二度と仲間たちと同じ時の流れの中では生きられないのだぞ』"};
inline constexpr Line kIUnderstand{kRodi, "『うん、分かってる』"};
inline constexpr Line kCannotAbandonYou{"", "『でも、オルヴァンを見捨てるなんてできないんだ』"};
inline constexpr Line kWhySoFar{kHeroShort, "『なぜだ、なぜそこまでするのだ！』"};
inline constexpr Line kFriends{kRodi, "『友達だから』"};

// ---- The second fight ----
inline constexpr Line kFirmBelief{"", "思う念力、岩をも通す"};
inline constexpr Line kTwoTogether{"", "一人では無理でも二人の力を合わせれば・・・"};
inline constexpr Line kALittleMore{"", "もう少しだ！宇宙を押し返すんだ！"};
inline constexpr Line kBlast{"", "ズドドーン！！！！！！"};

// ---- The ending ----
inline constexpr Line kDots{"", "・・・・・・"};
inline constexpr Line kNoGoingBack{kHeroShort, "『もう、後戻りはできないな』"};
inline constexpr Line kWhatBecomesOfThem{kRodi, "『オルヴァン、人々と宇宙は一体・・・』"};
inline constexpr Line kIDoNotKnow{kHeroShort, "『私にも分からない』"};
inline constexpr Line kAllRightSurely{"", "『だが、みんなきっと大丈夫だろう』"};
inline constexpr Line kSurely{"", "『きっと、な』"};
inline constexpr Line kShineAgain{"", "再び輝ける、その日まで"};

// Every line above, in story order, with its name: for what needs all of them
// (the glyph atlas, the message catalogue, whose context each name is). A line
// missing here is caught by the story test, which holds this table against what
// a whole playthrough shows.
struct NamedLine {
  std::string_view name;
  const Line* line;
};
#define ORVAN_LINE(line) NamedLine{#line, &line}
inline constexpr NamedLine kEveryLine[] = {
    ORVAN_LINE(kOnceUponATime), ORVAN_LINE(kAlwaysFighting1), ORVAN_LINE(kAlwaysFighting2),
    ORVAN_LINE(kScorchedCity), ORVAN_LINE(kDoll1), ORVAN_LINE(kDoll2), ORVAN_LINE(kFriend),
    ORVAN_LINE(kHeFought1), ORVAN_LINE(kHeFought2), ORVAN_LINE(kSinceThen), ORVAN_LINE(kTimePassed),
    ORVAN_LINE(kLookAtTheStars), ORVAN_LINE(kYouUnderstandNothing), ORVAN_LINE(kHuh),
    ORVAN_LINE(kYearsBeyondMeasure), ORVAN_LINE(kWhatOfTheUniverse), ORVAN_LINE(kFusedClusters),
    ORVAN_LINE(kGalaxiesFused), ORVAN_LINE(kLastStars), ORVAN_LINE(kBlackHole), ORVAN_LINE(kFinalAge),
    ORVAN_LINE(kMankindGone), ORVAN_LINE(kNotStrongEnough), ORVAN_LINE(kSilence), ORVAN_LINE(kTimeRushes),
    ORVAN_LINE(kBeyondCosmicSpeed), ORVAN_LINE(kSlowestFlow), ORVAN_LINE(kThenWe), ORVAN_LINE(kItHasBegun),
    ORVAN_LINE(kIsThisTheCrunch), ORVAN_LINE(kNobodyCanKnow), ORVAN_LINE(kWeWillDieToo),
    ORVAN_LINE(kSurprise), ORVAN_LINE(kLookThere), ORVAN_LINE(kImpossible), ORVAN_LINE(kThereArePeople),
    ORVAN_LINE(kStillAlive), ORVAN_LINE(kArtificialStars), ORVAN_LINE(kSurvivedThisLong),
    ORVAN_LINE(kLittleTimeLeft), ORVAN_LINE(kOrvanAlarm), ORVAN_LINE(kForgiveMe),
    ORVAN_LINE(kCannotAbandonThem), ORVAN_LINE(kOrvanDrawnOut), ORVAN_LINE(kComeContraction),
    ORVAN_LINE(kIWillStopIt), ORVAN_LINE(kTheCentre), ORVAN_LINE(kPressingHarder), ORVAN_LINE(kWillNotBudge),
    ORVAN_LINE(kIsThisTheEnd), ORVAN_LINE(kSomeoneCalls), ORVAN_LINE(kComingToo), ORVAN_LINE(kGoHome),
    ORVAN_LINE(kIKnow), ORVAN_LINE(kNeverAgain), ORVAN_LINE(kIUnderstand), ORVAN_LINE(kCannotAbandonYou),
    ORVAN_LINE(kWhySoFar), ORVAN_LINE(kFriends), ORVAN_LINE(kFirmBelief), ORVAN_LINE(kTwoTogether),
    ORVAN_LINE(kALittleMore), ORVAN_LINE(kBlast), ORVAN_LINE(kDots), ORVAN_LINE(kNoGoingBack),
    ORVAN_LINE(kWhatBecomesOfThem), ORVAN_LINE(kIDoNotKnow), ORVAN_LINE(kAllRightSurely), ORVAN_LINE(kSurely),
    ORVAN_LINE(kShineAgain),
};
#undef ORVAN_LINE

// The speakers' tags, with their names.
inline constexpr std::pair<std::string_view, std::string_view> kEveryTag[] = {
    {"kHero", kHero}, {"kHeroShort", kHeroShort}, {"kRodi", kRodi}, {"kUnseen", kUnseen}};

}  // namespace text
