/*
 * Writes small, predictable media files for tests: temporary folders, bitmaps, PCM waves and
 * one-note MIDI files. WriteGameMedia lays out every picture, wave and MIDI piece under cg and
 * dat, filling each picture with a colour derived from its name.
 */
#include "test_media.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/bmp_file.h"
#include "platform/wave_file.h"

namespace testmedia {

std::string MakeTempDir(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in the string itself, so the returned pattern is the
  // folder's real path; failure throws instead of returning an empty name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Missing parent folders are made first, so a path such as dir/dat/1.wav works on a fresh
  // temporary folder.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Bmp24(const platform::Bitmap& bitmap) { return platform::EncodeBmp24(bitmap); }

std::vector<std::uint8_t> Wave(const std::vector<std::uint8_t>& samples, std::uint16_t channels, std::uint32_t rate,
                               std::uint16_t bits) {
  return platform::EncodeWave(platform::PcmFormatOf(channels, rate, bits), samples);
}

std::vector<std::uint8_t> Midi(std::uint32_t ms) {
  // 480 ticks a quarter at 500000 us a quarter: 0.96 ticks a millisecond.
  const std::uint32_t ticks = ms * 480 / 500;
  std::vector<std::uint8_t> delay;  // the note's length as a variable-length quantity
  // Seven bits go in per byte, most significant group first, with the high bit set on all but the
  // last byte; 57600 becomes 0x83 0xC2 0x00, and 0 becomes a single 0x00.
  for (std::uint32_t t = ticks;; t >>= 7) {
    delay.insert(delay.begin(), static_cast<std::uint8_t>((t & 0x7F) | (delay.empty() ? 0 : 0x80)));
    if (t < 0x80) break;
  }
  // Delta 0, then a note-on for key 60 at velocity 100; the delay follows, then a note-off and the
  // end-of-track meta event.
  std::vector<std::uint8_t> track{0x00, 0x90, 60, 100};
  for (std::uint8_t b : delay) track.push_back(b);
  for (std::uint8_t b : {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
  const auto n = static_cast<std::uint32_t>(track.size());
  // The header chunk holds six bytes: one track and 480 ticks a quarter; the track chunk's length
  // follows, most significant byte first.
  std::vector<std::uint8_t> v{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k',
                              static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  for (std::uint8_t b : track) v.push_back(b);
  return v;
}

const std::vector<std::string>& PictureNames() {
  static const std::vector<std::string> names{
      "title", "title_s", "kako1", "kako2", "kako3", "kako4", "kako5", "kako6", "kako7", "kako8", "uni1",
      "uni2", "uni3", "uni4", "uni5", "uni6", "orv0", "orv1", "orv2", "orv3", "orv3a", "orv3b", "orv3c",
      "orv4", "in0", "in1", "in2", "battle1", "battle2", "battle3", "battle4", "battle5", "battle6",
      "battle3a", "battle5a", "battle5b", "end1", "end2", "end3", "end4", "end5", "end6", "end7", "end8",
      "end6a"};
  return names;
}

platform::Color PictureColor(const std::string& name) {
  std::uint32_t h = 2166136261u;
  // Each byte is xored in, then multiplied; the low 24 bits become the colour, so different names
  // almost surely get different fills.
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h & 0xFFFFFF;
}

void WriteGameMedia(const std::string& dir) {
  for (const std::string& name : PictureNames())
    WriteFile(dir + "/cg/" + name + ".bmp", Bmp24(platform::Bitmap(150, 100, PictureColor(name))));
  // Every wave holds 2000 mono samples of value 200 at 11025 Hz.
  for (const char* name : {"1", "2", "3", "4", "baku", "baku2", "kaminari", "katan"})
    WriteFile(dir + "/dat/" + name + ".wav", Wave(std::vector<std::uint8_t>(2000, 200)));
  for (const char* name : {"1", "2", "up", "white", "light_e", "y"})
    WriteFile(dir + "/dat/" + name + ".mid", Midi(60000));
}

}  // namespace testmedia
