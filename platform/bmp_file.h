// Windows BMP files, the game's pictures: decoded with the limits that keep a
// damaged or hostile file harmless, loaded only from regular files, and written
// (24-bit) for screenshots and test fixtures.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace platform {

// No picture of this game comes near these (its pictures are 150 x 100); they
// keep a damaged or hostile file from taking the machine's memory: a 16-Mpixel
// picture takes 64 MB once decoded.
constexpr std::int64_t kMaxPicturePixels = 4096 * 4096;
constexpr std::uint64_t kMaxPictureFileBytes = 96ull << 20;

// Decodes a Windows BMP (1, 4, 8, 24 or 32 bits per pixel, uncompressed, bottom-up
// or top-down). Throws std::runtime_error naming `nameForErrors` when it cannot.
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& nameForErrors);
// Reads and decodes a BMP file; the error names the file.
Bitmap LoadBmp(const std::string& path);
// Encodes as a 24-bit bottom-up BMP (for screenshots and test fixtures).
std::vector<std::uint8_t> EncodeBmp24(const Bitmap& bitmap);

}  // namespace platform
