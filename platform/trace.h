// A trace of everything observable, one JSON object a line, for the headless
// driver and for tests. Off (and free) unless a sink is set.
//
//   trace::Event("caption").Str("control", "start_b").Str("text", caption);
//
// writes {"t":1234,"ev":"caption","control":"start_b","text":"..."} when the
// Event goes out of scope; "t" is the platform clock in ms since the sink was set.
// A key appears at most once in a line.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform::trace {

// Each finished line (without newline) goes to the sink; nullptr switches tracing off.
using Sink = std::function<void(const std::string& line)>;
void SetSink(Sink sink);
bool On();
// Convenience sink that writes lines to a stream.
Sink StreamSink(std::ostream& out);

class Event {
 public:
  explicit Event(std::string_view ev);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Event& Str(std::string_view key, std::string_view value);
  Event& Int(std::string_view key, std::int64_t value);
  Event& Bool(std::string_view key, bool value);
  Event& Color(std::string_view key, std::uint32_t rgb);  // as "#RRGGBB"
  // A rectangle as [left,top,right,bottom]; "t" is the time and no edge's name.
  Event& Box(std::string_view key, int left, int top, int right, int bottom);

 private:
  void Key(std::string_view key);
  bool on_;
  std::string line_;
};

// JSON string escaping (UTF-8 passes through unchanged).
std::string Quote(std::string_view text);

}  // namespace platform::trace
