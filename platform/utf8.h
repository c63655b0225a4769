// UTF-8 to code points, for drawing text.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Malformed bytes become U+FFFD; never reads past the end.
std::u32string Utf8ToUtf32(std::string_view text);
// Number of code points (what a player counts as characters).
std::size_t Utf8Length(std::string_view text);

}  // namespace platform
