/*
 * Collects from the game's own tables every font face and every string it can draw, then reduces
 * those strings to a sorted set of code points. DrawableLines gathers box texts, scene keys,
 * captions, credits, year labels, catalogue translations and printable ASCII, cutting multi-line
 * texts with AddCut. DrawableText decodes them from UTF-8, drops control characters and removes
 * repeats.
 */
#include "game/drawable_text.h"

#include <algorithm>

#include "game/scene_text.h"
#include "game/stage.h"
#include "game/unit1.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/utf8.h"

namespace {

// As a box cuts its text: at a carriage return, a line feed, or both.
void AddCut(std::vector<std::string>& lines, const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // A "\r\n" pair is one break, not two. "a\r\nb\n" gives "a", "b", "".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  // The last piece is always pushed, so empty text yields one empty line and a trailing break
  // yields a trailing empty line.
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<platform::FontSpec> DrawableFaces() {
  const platform::DrawStyle fresh = platform::DrawStyle::Fresh();
  const std::vector<platform::FontSpec> all{
      {TForm1::kSceneFontName, platform::PointsToPixels(TForm1::kSceneFontPoints), false},
      {fresh.fontName, platform::PointsToPixels(fresh.fontPoints), false},
      TForm1::kStartFont,
      TForm1::kAboutFont,
      platform::BoxFont(),
  };
  // The fresh picture style and the boxes share a face: keep it once.
  std::vector<platform::FontSpec> faces;
  for (const platform::FontSpec& f : all)
    if (std::none_of(faces.begin(), faces.end(), [&](const platform::FontSpec& g) {
          // Faces match only when name, pixel height and boldness all match; the first of each is
          // kept, in table order.
          return g.name == f.name && g.pixelHeight == f.pixelHeight && g.bold == f.bold;
        }))
      faces.push_back(f);
  return faces;
}

std::vector<std::string> DrawableLines(const std::vector<platform::MessageCatalogue>& catalogues) {
  std::vector<std::string> lines;
  for (const text::NamedLine& named : text::kEveryLine) AddCut(lines, named.line->Box());
  lines.insert(lines.end(), SceneKeys().begin(), SceneKeys().end());
  for (const char* caption : {TForm1::kStartCaption, TForm1::kAboutCaption, TForm1::kRestartCaption, kTalkCaption,
                              platform::kBoxButtonCaption})
    lines.emplace_back(caption);
  AddCut(lines, TForm1::kCredits);
  for (int digit = 0; digit <= 9; ++digit) lines.push_back(TForm1::YearsLabel(digit));
  for (const platform::MessageCatalogue& catalogue : catalogues)
    for (const auto& [original, translation] : catalogue.Messages()) AddCut(lines, translation);
  std::string ascii;
  // Runs from 0x20 to 0x7E; the loop ends when c becomes 0x7F, still inside char's range.
  for (char c = 0x20; c <= 0x7E; ++c) ascii += c;
  lines.push_back(ascii);
  return lines;
}

std::u32string DrawableText(const std::vector<platform::MessageCatalogue>& catalogues) {
  std::u32string chars;
  for (const std::string& line : DrawableLines(catalogues))
    for (char32_t c : platform::Utf8ToUtf32(line))
      if (c >= 0x20 && c != 0x7F) chars += c;
  // Sorting first lets unique remove every repeat, not just neighbouring ones.
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return chars;
}
