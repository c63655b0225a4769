// Whole numbers typed by a person (an option's value, a script's argument), read
// strictly: decimal digits only, no sign, no spaces, within a range.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// `text` as a number from `least` to `most`; nothing when it is not exactly one.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most);

}  // namespace platform
