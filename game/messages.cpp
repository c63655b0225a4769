#include "game/messages.h"

#include <set>

#include "game/program.h"
#include "game/scene_text.h"
#include "game/stage.h"
#include "game/unit1.h"

namespace {

// A string as a PO file writes it: escaped, and cut after each line break.
std::string PoString(const std::string& s) {
  std::string out = "\"";
  bool multiline = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
    if (c == '\n' && i + 1 < s.size() && s[i + 1] != '\n') {
      out += "\"\n\"";
      multiline = true;
    }
  }
  out += '"';
  return multiline ? "\"\"\n" + out : out;
}

}  // namespace

std::vector<GameMessage> GameMessages() {
  std::vector<GameMessage> messages;
  for (const text::NamedLine& named : text::kEveryLine)
    messages.push_back({std::string(named.name), std::string(named.line->body),
                        named.line->tag.empty() ? "" : "spoken after the tag " + std::string(named.line->tag)});
  for (const auto& [name, tag] : text::kEveryTag)
    messages.push_back({std::string(name), std::string(tag), "a speaker's tag, shown before the line with nothing between"});
  // What START says: the scene keys (only shown translated: the game compares the
  // originals), and the captions that are no key.
  std::set<std::string> captions;
  const auto caption = [&](const std::string& key, const std::string& comment) {
    if (captions.insert(key).second) messages.push_back({"caption", key, comment});
  };
  caption(TForm1::kStartCaption, "START's first caption");
  for (const std::string& key : SceneKeys()) caption(key, "START, leading to the next scene");
  caption(kTalkCaption, "START while Rodi and Orvan talk");
  caption(TForm1::kRestartCaption, "START when time has run out");
  messages.push_back({"kAboutCaption", TForm1::kAboutCaption, "the small button that shows the credits"});
  messages.push_back({"kCredits", TForm1::kCredits, "the credits box"});
  messages.push_back({"kCaption", TForm1::kWindowCaption, "the window's title"});
  messages.push_back({"kApplicationTitle", kApplicationTitle, "the boxes' title and the page's"});
  messages.push_back({"YearsLabel", TForm1::kYearsFormat, "the years counter, drawn at x=20 on a 150-pixel picture", true});
  for (const char* word : {"click to start", "Loading…", "no sound output"})
    messages.push_back({"page", word, "on the web page"});
  return messages;
}

std::string CatalogueText(std::string_view original) {
  std::string text(original);
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

std::string CatalogueTemplate(const std::vector<GameMessage>& messages, const std::string& version) {
  std::string pot =
      "# The game's own text, made from its tables (orvan_messages): do not edit;\n"
      "# translate it in LANG.po (see docs/architecture.md).\n"
      "#, fuzzy\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Project-Id-Version: orvan4 " + version + "\\n\"\n"
      "\"Report-Msgid-Bugs-To: \\n\"\n"
      "\"Language: \\n\"\n"
      "\"MIME-Version: 1.0\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Content-Transfer-Encoding: 8bit\\n\"\n";
  for (const GameMessage& m : messages) {
    pot += "\n";
    if (!m.comment.empty()) pot += "#. " + m.comment + "\n";
    if (m.cFormat) pot += "#, c-format\n";
    pot += "msgctxt " + PoString(m.context) + "\n";
    pot += "msgid " + PoString(CatalogueText(m.original)) + "\n";
    pot += "msgstr \"\"\n";
  }
  return pot;
}
