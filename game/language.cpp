/*
 * Holds one installed language, a code and an optional catalogue, in a function-local static that
 * Choose replaces and Tr reads. Choose resets to the original first, builds a list of wanted
 * locales from --lang or the environment, and installs the first catalogue found on disk. Tr looks
 * text up in that catalogue and otherwise returns the original. Shown and ShownCaption apply Tr to
 * story lines and scene keys.
 */
#include "game/language.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "game/messages.h"
#include "platform/message_catalogue.h"

namespace language {
namespace {

struct State {
  std::string code = "ja";
  std::unique_ptr<platform::MessageCatalogue> catalogue;
};
State& Installed() {
  static State state;
  return state;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The locales that have no language of their own.
bool PlainC(const std::string& locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}
// The locales that show the original.
bool Original(const std::string& locale) { return PlainC(locale) || locale.rfind("ja", 0) == 0; }

// The names a locale's catalogue may have, most particular first, as gettext
// tries them: en_GB.UTF-8@euro -> en_GB@euro, en_GB, en@euro, en.
std::vector<std::string> Candidates(const std::string& locale) {
  std::string base = locale, modifier;
  if (const auto at = base.find('@'); at != std::string::npos) {
    modifier = base.substr(at);
    base.resize(at);
  }
  if (const auto dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  std::string language = base;
  if (const auto cut = language.find_first_of("_-"); cut != std::string::npos) language.resize(cut);
  std::vector<std::string> names;
  // Empty names are dropped, and only neighbouring repeats are skipped: "fr" gives just "fr".
  for (const std::string& name : {base + modifier, base, language + modifier, language})
    if (!name.empty() && (names.empty() || names.back() != name)) names.push_back(name);
  return names;
}

}  // namespace

std::string Choose(const std::string& code, const std::vector<std::string>& localeDirs) {
  UseOriginal();
  std::vector<std::string> wanted;  // in order of preference
  std::string from;                 // where the wish came from, for the message
  const auto addList = [&wanted](const std::string& list) {  // "en_GB:en", as LANGUAGE is written
    // `at <= size` lets the last field be read. Empty fields are skipped, so "en_GB::en" gives
    // "en_GB" and "en".
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t colon = std::min(list.find(':', at), list.size());
      if (colon > at) wanted.push_back(list.substr(at, colon - at));
      at = colon + 1;
    }
  };
  if (!code.empty()) {
    addList(code);
    from = "--lang";
  } else {
    // The first non-empty of these wins, so LC_ALL overrides the others.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
      if (!Env(name).empty()) {
        wanted.push_back(Env(name));
        from = name;
        break;
      }
    // LANGUAGE is a list of preferences, heeded only where the locale is not C.
    if (!wanted.empty() && !PlainC(wanted.front()) && !Env("LANGUAGE").empty()) {
      wanted.clear();
      addList(Env("LANGUAGE"));
      from = "LANGUAGE";
    }
  }
  for (const std::string& locale : wanted) {
    // A Japanese or C entry ends the search silently, even if a later preference has a catalogue.
    if (Original(locale)) return "";
    for (const std::string& name : Candidates(locale))
      for (const std::string& dir : localeDirs) {
        // Plain concatenation, so each directory in localeDirs must end with a slash.
        const std::string path = dir + name + "/LC_MESSAGES/" + kDomain + ".mo";
        std::error_code missing;
        // The error_code overload makes an unreadable path count as missing instead of throwing.
        if (!std::filesystem::exists(path, missing)) continue;  // only a catalogue that is there is worth a word
        try {
          auto catalogue = std::make_unique<platform::MessageCatalogue>(platform::MessageCatalogue::Load(path));
          Installed() = State{name, std::move(catalogue)};
          return "";
        } catch (const platform::CatalogueError& e) {
          // A catalogue that exists but fails to load stops the search; the original, installed at
          // the top, stays.
          return std::string("orvan4: ") + e.what();
        }
      }
  }
  // Nothing was asked for, so the original is shown without a message.
  if (wanted.empty()) return "";
  return "orvan4: the game has no text in \"" + wanted.front() + "\" (" + from + "); it is shown in the original Japanese";
}

const std::string& Current() { return Installed().code; }

void UseOriginal() { Installed() = State{}; }

std::string Tr(std::string_view context, std::string_view original) {
  const auto& catalogue = Installed().catalogue;
  if (catalogue)
    if (const std::string* translated = catalogue->Find(context, CatalogueText(original))) return *translated;
  return std::string(original);
}

}  // namespace language

std::string Shown(const text::Line& line) {
  std::string tag(line.tag), body(line.body);
  // A tag is translated with its kEveryTag name as context, and empty tags are not looked up. The
  // body is translated only when this exact object is in kEveryLine, matched by address, not by
  // text.
  for (const auto& [name, value] : text::kEveryTag)
    if (!line.tag.empty() && value == line.tag) tag = language::Tr(name, line.tag);
  for (const text::NamedLine& named : text::kEveryLine)
    if (named.line == &line) body = language::Tr(named.name, line.body);
  return tag + body;
}

std::string ShownCaption(std::string_view key) { return language::Tr("caption", key); }
