/*
 * Decodes UTF-8 one sequence at a time, taking the length from the lead byte and the value from
 * the continuation bytes; a bad lead or a bad continuation yields one U+FFFD and moves on by one
 * byte.
 */
#include "platform/utf8.h"

namespace platform {

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) { cp = lead; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; }
    else { out += U'\uFFFD'; ++i; continue; }
    // Decoding stops here, and the rest of the text yields a single U+FFFD.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {  // truncated sequence
      out += U'\uFFFD';
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) { out += U'\uFFFD'; ++i; continue; }
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Counts through a full decode, so each replacement character counts as one.
std::size_t Utf8Length(std::string_view text) { return Utf8ToUtf32(text).size(); }

}  // namespace platform
