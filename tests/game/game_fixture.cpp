/*
 * Turns the game's trace into something a test can check, reading each line by plain text search
 * rather than a JSON parser. Field finds the first `"key":` in a line and returns what follows: a
 * bracketed array kept whole, an unquoted value up to the next comma or brace, or a quoted string
 * with its escapes undone. Presses walks the lines in order, opens a new Press at each press of
 * start_b, and files every later event into the newest Press. The caption is carried from press to
 * press, so each Press's key is the caption shown when that press began.
 */
#include "game_fixture.h"

#include <cstdlib>

std::string Field(const std::string& line, const std::string& key) {
  const std::string marker = "\"" + key + "\":";
  const std::size_t at = line.find(marker);
  if (at == std::string::npos) return {};
  std::size_t i = at + marker.size();
  if (i >= line.size()) return {};
  // An array comes back with its brackets, up to the first ']' after it, so arrays inside it are
  // cut short.
  if (line[i] == '[') return line.substr(i, line.find(']', i) + 1 - i);
  if (line[i] != '"') {
    // With no comma or brace after it, end is npos and substr takes the rest of the line.
    const std::size_t end = line.find_first_of(",}", i);
    return line.substr(i, end - i);
  }
  std::string out;
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\') {
      out += line[i];
      continue;
    }
    const char c = line[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 'u') {
      // The four hex digits are read as one number and stored as a single char.
      out += static_cast<char>(std::strtol(line.substr(i + 1, 4).c_str(), nullptr, 16));
      i += 4;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<Press> Presses(const std::vector<std::string>& trace) {
  std::vector<Press> presses;
  std::string caption = "ＳＴＡＲＴボタン";
  for (const std::string& line : trace) {
    const std::string ev = Field(line, "ev");
    if (ev == "button" && Field(line, "control") == "start_b") {
      presses.push_back(Press{caption, caption, {}, {}, {}, {}, {}});
      continue;
    }
    // This runs before the empty check, so a caption set before the first press still becomes that
    // press's key.
    if (ev == "caption" && Field(line, "control") == "start_b") caption = Field(line, "text");
    if (presses.empty()) continue;
    Press& p = presses.back();
    if (ev == "caption" && Field(line, "control") == "start_b") p.caption = caption;
    else if (ev == "load" && Field(line, "target") == "cg") p.pictures.push_back(Field(line, "file").substr(3));
    else if (ev == "cue") p.cues.push_back(Field(line, "file"));
    else if (ev == "music" && !Field(line, "name").empty()) p.music.push_back(Field(line, "name"));
    else if (ev == "box") p.boxes.push_back(Field(line, "text"));
    else if (ev == "text") p.texts.push_back(Field(line, "text"));
  }
  return presses;
}
