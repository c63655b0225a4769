/*
 * Builds each trace line as a JSON object inside an Event, starting with "t" and "ev" and growing
 * through the chained setters, then hands it to the global sink when the Event is destroyed.
 * Whether an Event records anything is fixed at construction by whether a sink is set. Quote
 * escapes text and replaces any byte that starts no valid UTF-8 character with U+FFFD.
 */
#include "platform/trace.h"

#include <cstdio>

#include "platform/clock.h"

namespace platform::trace {
namespace {
Sink g_sink;
std::uint32_t g_origin = 0;
}  // namespace

void SetSink(Sink sink) {
  g_sink = std::move(sink);
  // The origin is reset at each SetSink, so "t" starts near 0 for every new sink.
  g_origin = g_sink ? TimeMs() : 0;
}

bool On() { return static_cast<bool>(g_sink); }

Sink StreamSink(std::ostream& out) {
  // The stream is captured by reference, so it must outlive the sink; each line is flushed at
  // once.
  return [&out](const std::string& line) { out << line << '\n' << std::flush; };
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0.
std::size_t Utf8Sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t n = 0;
  std::uint32_t least = 0;
  // 0xC0 and 0xC1 are refused as leads because they can only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) n = 2, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, least = 0x10000;
  else return 0;
  // A sequence cut off by the end of the text counts as invalid.
  if (at + n > text.size()) return 0;
  // The lead keeps its low 7 - n bits: for n = 3, 0xFF >> 4 is 0x0F, so 0xE2 contributes 0x02.
  std::uint32_t cp = lead & (0xFF >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return n;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Text from outside (a folder's name in an error) may not be UTF-8: a
      // byte that starts no whole character becomes U+FFFD, so the line stays JSON.
      if (const std::size_t n = Utf8Sequence(text, i)) {
        out.append(text.substr(i, n));
        i += n - 1;
      } else {
        out += "\xEF\xBF\xBD";  // U+FFFD
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

Event::Event(std::string_view ev) : on_(On()) {
  if (!on_) return;
  line_ = "{\"t\":" + std::to_string(static_cast<std::uint32_t>(TimeMs() - g_origin)) + ",\"ev\":" + Quote(ev);
}

Event::~Event() {
  // If the sink was cleared after this Event began, the line is dropped.
  if (!on_ || !g_sink) return;
  line_ += '}';
  g_sink(line_);
}

void Event::Key(std::string_view key) {
  line_ += ',';
  line_ += Quote(key);
  line_ += ':';
}

Event& Event::Str(std::string_view key, std::string_view value) {
  if (on_) { Key(key); line_ += Quote(value); }
  return *this;
}

Event& Event::Int(std::string_view key, std::int64_t value) {
  if (on_) { Key(key); line_ += std::to_string(value); }
  return *this;
}

Event& Event::Bool(std::string_view key, bool value) {
  if (on_) { Key(key); line_ += value ? "true" : "false"; }
  return *this;
}

Event& Event::Box(std::string_view key, int left, int top, int right, int bottom) {
  if (on_) {
    Key(key);
    line_ += '[' + std::to_string(left) + ',' + std::to_string(top) + ',' + std::to_string(right) + ',' +
             std::to_string(bottom) + ']';
  }
  return *this;
}

Event& Event::Color(std::string_view key, std::uint32_t rgb) {
  if (on_) {
    char buf[16];
    // Only the low 24 bits are printed, so 0x12FF8040 is written as "#FF8040".
    std::snprintf(buf, sizeof buf, "\"#%06X\"", rgb & 0xFFFFFFu);
    Key(key);
    line_ += buf;
  }
  return *this;
}

}  // namespace platform::trace
