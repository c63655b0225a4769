// Small media files made by the tests themselves: plain bitmaps, short waves and
// minimal MIDI files under a temporary folder laid out like the game's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace testmedia {

// A new empty folder under the system's temporary directory.
std::string MakeTempDir(const std::string& stem);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> Bmp24(const platform::Bitmap& bitmap);
// A PCM WAVE file holding `samples` as they are.
std::vector<std::uint8_t> Wave(const std::vector<std::uint8_t>& samples, std::uint16_t channels = 1,
                               std::uint32_t rate = 11025, std::uint16_t bits = 8);
// A one-track MIDI file with one note lasting `ms` at 120 beats a minute.
std::vector<std::uint8_t> Midi(std::uint32_t ms);

// Every picture, wave and piece the game uses, under dir/cg and dir/dat. Each
// picture is filled with its own colour (see PictureColor).
void WriteGameMedia(const std::string& dir);
platform::Color PictureColor(const std::string& name);
const std::vector<std::string>& PictureNames();

}  // namespace testmedia
