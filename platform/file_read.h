// Reading a data file whole, safely: only a regular file is read, the open never
// waits (a FIFO or a device in a data file's place would otherwise block the
// program before its window shows), and nothing past a size the caller names is
// ever allocated.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct FileReadError : std::runtime_error {
  enum class Reason { kCannotOpen, kNotRegular, kTooLarge, kReadFailed };
  FileReadError(Reason why, const std::string& text) : std::runtime_error(text), reason(why) {}
  Reason reason;
};

// The bytes of the regular file at `path`. Throws FileReadError with a short
// English reason ("No such file or directory", "not a regular file", "larger than
// 16777216 bytes") for a file that is missing, unreadable, not a regular file, or
// larger than `maxBytes`.
std::vector<std::uint8_t> ReadRegularFile(const std::string& path, std::uint64_t maxBytes);
// At most the first `count` bytes of the regular file at `path`, for a look at its
// header; the same errors, but never kTooLarge.
std::vector<std::uint8_t> ReadRegularFileHead(const std::string& path, std::size_t count);

}  // namespace platform
