// The game's languages: the catalogue reader, the choice of language from the
// options and the locale, and the English story, which must be the Japanese one
// in all but its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/language.h"
#include "game_fixture.h"
#include "platform/message_catalogue.h"

using platform::CatalogueError;
using platform::MessageCatalogue;

namespace {

// A .mo file made here, as msgfmt lays one out: header, the originals' table, the
// translations' table, then the strings, each followed by a NUL.
std::vector<std::uint8_t> Mo(const std::vector<std::pair<std::string, std::string>>& messages, bool bigEndian = false) {
  std::vector<std::uint8_t> out;
  const auto u32 = [&](std::uint32_t v) {
    // Little-endian writes the low byte first; big-endian shifts by 24, 16, 8 and then 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
  };
  // The header is seven 32-bit words, 28 bytes, and each table entry is a length and an offset, 8
  // bytes. For five messages the originals' table is at 28, the translations' at 68 and the
  // strings at 108.
  const std::uint32_t n = static_cast<std::uint32_t>(messages.size()), originals = 28, translations = 28 + 8 * n;
  // Magic number, revision 0, the count, both table offsets, then a hash table of size 0 at offset
  // 0.
  u32(0x950412DE), u32(0), u32(n), u32(originals), u32(translations), u32(0), u32(0);
  std::uint32_t at = 28 + 16 * n;
  std::string strings;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keys, values;
  // Every original is laid down before any translation, and each offset moves on by its length
  // plus one for the NUL.
  for (const auto& [key, value] : messages) keys.push_back({static_cast<std::uint32_t>(key.size()), at}), strings += key + '\0', at += static_cast<std::uint32_t>(key.size() + 1);
  for (const auto& [key, value] : messages) values.push_back({static_cast<std::uint32_t>(value.size()), at}), strings += value + '\0', at += static_cast<std::uint32_t>(value.size() + 1);
  for (const auto& [len, off] : keys) u32(len), u32(off);
  for (const auto& [len, off] : values) u32(len), u32(off);
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// Sets or unsets environment variables for a scope and puts back what was there before; a null
// value means unset.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::vector<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      // The old value is copied into a string because setenv may change the memory getenv pointed
      // at.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old) setenv(name, old->c_str(), 1);
      else unsetenv(name);
    }
    // Puts the game back in its original language so a language chosen under these variables does
    // not carry into the next test.
    language::UseOriginal();
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(MessageCatalogue, FindsTranslationsByContextInEitherByteOrder) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    // A context joins its message with the byte 0x04, as gettext does, and the empty key is the
    // catalogue's header.
    const auto bytes = Mo({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                           {"caption\x04猫", "Cat"},
                           {"kHuh\x04『え？』", "“Huh?”"},
                           {"untranslated\x04あ", ""},
                           {"plain", "no context"}},
                          bigEndian);
    const MessageCatalogue c = MessageCatalogue::Parse(bytes, "test.mo");
    ASSERT_NE(c.Find("caption", "猫"), nullptr);
    EXPECT_EQ(*c.Find("caption", "猫"), "Cat");
    EXPECT_EQ(*c.Find("kHuh", "『え？』"), "“Huh?”");
    EXPECT_EQ(c.Find("kHuh", "猫"), nullptr) << "another context";
    EXPECT_EQ(c.Find("", "猫"), nullptr) << "no context is a context of its own";
    EXPECT_EQ(*c.Find("", "plain"), "no context");
    EXPECT_EQ(c.Find("untranslated", "あ"), nullptr) << "an empty translation is none, as gettext has it";
    // Three of the five entries count: the header and the empty translation are not among them.
    EXPECT_EQ(c.Size(), 3u);
  }
}

TEST(MessageCatalogue, RefusesWhatIsNotAWholeCatalogue) {
  auto good = Mo({{"caption\x04猫", "Cat"}});
  auto cut = good;
  cut.resize(cut.size() - 3);  // the last string runs off the end
  auto farCount = good;
  // In the default little-endian layout bytes 8 and 9 are the low bytes of the count, so one
  // message becomes 65535.
  farCount[8] = 0xFF, farCount[9] = 0xFF;  // more strings than there are bytes
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}}, {"not a catalogue", std::vector<std::uint8_t>(40, 'x')}, {"cut short", cut}, {"a huge count", farCount}};
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(MessageCatalogue::Parse(bytes, "bad.mo"), CatalogueError);
  }
  EXPECT_THROW(MessageCatalogue::Load("/nonexistent/orvan4.mo"), CatalogueError);
}

TEST(Language, IsChosenFromTheOptionThenTheLocaleAsGettextDoes) {
  // The locale folder the build made, with a trailing slash.
  const std::vector<std::string> dirs{ORVAN_LOCALE_DIR "/"};
  struct Case {
    const char* what;
    const char* lang;  // --lang
    const char *language, *lcAll, *lcMessages, *langVar;
    const char* chosen;
    bool complaint;
  };
  const Case cases[] = {
      {"no locale at all", "", nullptr, nullptr, nullptr, nullptr, "ja", false},
      {"the C locale", "", nullptr, nullptr, nullptr, "C.UTF-8", "ja", false},
      {"LANGUAGE is not heeded in the C locale", "", "en", nullptr, nullptr, "C", "ja", false},
      {"an English locale", "", nullptr, nullptr, nullptr, "en_GB.UTF-8", "en", false},
      {"a Japanese locale", "", nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja", false},
      {"LANGUAGE over a Japanese locale", "", "en", nullptr, nullptr, "ja_JP.UTF-8", "en", false},
      {"LANGUAGE's first language the game has", "", "de:en", nullptr, nullptr, "de_DE.UTF-8", "en", false},
      {"LC_ALL over LANG", "", nullptr, "en_US.UTF-8", nullptr, "ja_JP.UTF-8", "en", false},
      {"LC_MESSAGES over LANG", "", nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "ja", false},
      {"a language the game lacks", "", nullptr, nullptr, nullptr, "de_DE.UTF-8", "ja", true},
      {"--lang over the locale", "en", nullptr, nullptr, nullptr, "ja_JP.UTF-8", "en", false},
      {"--lang ja", "ja", nullptr, nullptr, nullptr, "en_US.UTF-8", "ja", false},
      {"--lang with a region", "en_AU", nullptr, nullptr, nullptr, nullptr, "en", false},
      {"--lang the game lacks", "fr", nullptr, nullptr, nullptr, "en_US.UTF-8", "ja", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All four variables are set or unset in every case, so neither an earlier case nor the
    // runner's own environment can sway the choice.
    ScopedEnv env({{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.langVar}});
    const std::string said = language::Choose(c.lang, dirs);
    EXPECT_EQ(language::Current(), c.chosen);
    // Choose answers with a complaint, or an empty string when it had none.
    EXPECT_EQ(!said.empty(), c.complaint) << said;
  }
}

namespace {

// The same story in the original and in English: what a player sees and hears,
// without the words.
struct Outline {
  std::vector<std::string> keys, pictures, cues, music;
  std::vector<std::size_t> boxesPerPress;
};

// Joins the presses' pictures, cues and music into single lists, keeping for each press only its
// key and how many boxes it showed.
Outline OutlineOf(const std::vector<Press>& presses) {
  Outline o;
  for (const Press& p : presses) {
    o.keys.push_back(p.key);
    o.pictures.insert(o.pictures.end(), p.pictures.begin(), p.pictures.end());
    o.cues.insert(o.cues.end(), p.cues.begin(), p.cues.end());
    o.music.insert(o.music.end(), p.music.begin(), p.music.end());
    o.boxesPerPress.push_back(p.boxes.size());
  }
  return o;
}

}  // namespace

class EnglishStory : public GameTest {
 protected:
  // The whole story again, from a fresh window, in `lang`.
  std::vector<Press> PlayIn(const std::string& lang) {
    // The fixture has already made a window, so it is closed first and a new one made after the
    // language is chosen, so that the new window starts out in that language.
    TearDown();
    language::Choose(lang, {ORVAN_LOCALE_DIR "/"});
    SetUp();
    PlayToTheEnd();
    EXPECT_FALSE(Form().start_b.Enabled()) << "the story did not reach its end in " << lang;
    return Presses(trace_);
  }
  // Clears every locale variable for the whole test, and on the way out restores them and the
  // original language.
  ScopedEnv env_{{{"LANGUAGE", nullptr}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}}};
};

TEST_F(EnglishStory, IsTheJapaneseStoryInAllButItsText) {
  // The Japanese run comes first and the English second, each from its own fresh window.
  const std::vector<Press> story[2] = {PlayIn("ja"), PlayIn("en")};
  std::vector<std::string> texts[2];
  for (int i = 0; i < 2; ++i)
    for (const Press& p : story[i]) {
      texts[i].insert(texts[i].end(), p.boxes.begin(), p.boxes.end());
      texts[i].insert(texts[i].end(), p.texts.begin(), p.texts.end());
    }
  const Outline ja = OutlineOf(story[0]), en = OutlineOf(story[1]);
  EXPECT_EQ(en.keys, ja.keys) << "the scene keys are the original's whatever is shown";
  EXPECT_EQ(en.pictures, ja.pictures);
  EXPECT_EQ(en.cues, ja.cues);
  EXPECT_EQ(en.music, ja.music);
  EXPECT_EQ(en.boxesPerPress, ja.boxesPerPress);
  // The texts are compared one for one, so both runs must show the same number of them.
  ASSERT_EQ(texts[0].size(), texts[1].size());
  for (std::size_t i = 0; i < texts[0].size(); ++i) {
    // The years' labels differ in their words only; the dots of a silence may stay.
    if (texts[0][i].find("年後") != std::string::npos) continue;
    EXPECT_NE(texts[0][i], texts[1][i]) << "shown untranslated: " << texts[1][i];
  }
  // The caption START ends on is held in the original and shown translated.
  EXPECT_EQ(Form().start_b.ShownCaption(), ShownCaption(Form().start_b.Caption()));
  EXPECT_NE(Form().start_b.ShownCaption(), Form().start_b.Caption()) << "START's last caption is shown in English";
}
