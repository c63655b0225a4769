// The game's own text as a message catalogue sees it: every message with its
// context, in story order. The catalogue template (po/orvan4.pot) is made from
// this list, so that a line added to the game cannot be left out of it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct GameMessage {
  std::string context;   // the line's name, or what kind of text it is
  std::string original;  // the Japanese, the msgid
  std::string comment;   // for the translator: where it is shown
  bool cFormat = false;  // holds %d
};

std::vector<GameMessage> GameMessages();

// A message as catalogues hold it: the game's line breaks (carriage returns)
// written as gettext writes them, as line feeds. A box breaks its text at either.
std::string CatalogueText(std::string_view original);
// The messages as a gettext template (.pot).
std::string CatalogueTemplate(const std::vector<GameMessage>& messages, const std::string& version);
