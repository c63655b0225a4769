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
  g_origin = g_sink ? TimeMs() : 0;
}

bool On() { return static_cast<bool>(g_sink); }

Sink StreamSink(std::ostream& out) {
  return [&out](const std::string& line) { out << line << '\n' << std::flush; };
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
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
    std::snprintf(buf, sizeof buf, "\"#%06X\"", rgb & 0xFFFFFFu);
    Key(key);
    line_ += buf;
  }
  return *this;
}

}  // namespace platform::trace
