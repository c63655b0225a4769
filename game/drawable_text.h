// Every face and every character the game can draw, taken from its own tables:
// what a glyph atlas must hold for a backend that cannot render fonts itself.
#pragma once
#include <string>
#include <vector>

#include "platform/message_catalogue.h"
#include "platform/widgets.h"

// Each face once (family name, em in pixels, bold): the picture's text in the
// scenes' style and the fresh style, the buttons' captions, the boxes.
std::vector<platform::FontSpec> DrawableFaces();
// Every line of text the game can draw, one per line drawn (a box's text is cut at
// its line breaks): the story's lines, START's captions, the buttons, the
// credits, the years counter's labels, and printable ASCII for error texts; and
// every translation of `catalogues`, cut the same way.
std::vector<std::string> DrawableLines(const std::vector<platform::MessageCatalogue>& catalogues = {});
// The characters of DrawableLines(catalogues), each once, ascending; no control characters.
std::u32string DrawableText(const std::vector<platform::MessageCatalogue>& catalogues = {});
