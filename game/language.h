// The language the game's own text is shown in: the Japanese original, or the
// translation a gettext catalogue holds. Only what is shown changes; the scene
// keys that the scene machine compares stay the original's.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/scene_text.h"

namespace language {

// The catalogue's name: LANG/LC_MESSAGES/orvan4.mo under a locale folder.
inline constexpr const char* kDomain = "orvan4";

// Chooses the language: `code` when given (--lang), else the locale as gettext
// reads it (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG; "C", "POSIX" and Japanese
// give the original), looking for each catalogue under `localeDirs` in turn.
// Returns what to say on standard error when a language was asked for that has
// no catalogue here (the original is shown then), or "".
std::string Choose(const std::string& code, const std::vector<std::string>& localeDirs);
// The language of what is shown: "ja" for the original, else the catalogue's.
const std::string& Current();
// Back to the original (tests).
void UseOriginal();

// `original` as shown: its translation in `context`, or itself.
std::string Tr(std::string_view context, std::string_view original);

}  // namespace language

// A line of the story as shown: its speaker's tag and its words, each translated.
std::string Shown(const text::Line& line);
// A scene key as START shows it.
std::string ShownCaption(std::string_view key);
