/*
 * Reads a person's decimal text as an unsigned 64-bit number, only when all of it is digits and
 * the value lies from least to most.
 */
#include "platform/whole_number.h"

#include <charconv>

namespace platform {

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;  // no sign, no space
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For example, "12x" leaves end short of the text, and a value too large for 64 bits gives an
  // error.
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace platform
