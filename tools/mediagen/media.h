// Entry points of the media generator: every picture, sound effect and piece
// of music the game loads, produced in memory or written beside the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mediagen {

struct MediaFile {
  std::string path;  // relative to the game's folder, e.g. "cg/title.bmp"
  std::vector<std::uint8_t> bytes;
};

// Every file, in a fixed order. Pure: the same bytes on every call.
std::vector<MediaFile> GenerateAllMedia();

// Writes every file under outDir (creating cg/ and dat/); throws
// std::runtime_error when a file cannot be written.
void WriteAllMedia(const std::filesystem::path& outDir);

// The families separately (used by the above and by the tests).
std::vector<MediaFile> GeneratePictures();
std::vector<MediaFile> GenerateSoundEffects();
std::vector<MediaFile> GenerateMusic();

// The program's icon, which the story does without: the window's ("icon.bmp",
// beside cg/ and dat/) and the desktop's at every size
// ("icons/hicolor/NxN/apps/orvan4.png", laid out as the icon theme is).
std::vector<MediaFile> GenerateIcons();
// Writes them under outDir, as WriteAllMedia does the rest.
void WriteIcons(const std::filesystem::path& outDir);

}  // namespace mediagen
