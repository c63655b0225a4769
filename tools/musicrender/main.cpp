// orvan_musicrender [--soundfont F] IN.mid OUT.wav: renders a piece of the
// game's music offline, as the desktop plays it, into a 16-bit stereo WAVE file
// at 44100 Hz. The sound font is chosen as the game chooses it.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "music_render.h"

namespace {

constexpr const char* kUsage = "usage: orvan_musicrender [--soundfont FILE] IN.mid OUT.wav\n";

// Written beside OUT and renamed into place, so that a failed render never
// leaves a part of a file that a build would take for finished.
void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(part);
      throw musicrender::RenderError("cannot write " + path);
    }
  }
  std::filesystem::rename(part, path);
}

}  // namespace

int main(int argc, char** argv) {
  std::string soundFont;
  if (const char* sf = std::getenv("ORVAN_SOUNDFONT")) soundFont = sf;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--soundfont") {
      if (i + 1 == argc) {
        std::cerr << "orvan_musicrender: --soundfont needs a value\n" << kUsage;
        return 2;
      }
      soundFont = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a.starts_with("-")) {
      std::cerr << "orvan_musicrender: unknown option \"" << a << "\"\n" << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    const std::string font = musicrender::SoundFontFor(soundFont);
    const platform::MidiPiece piece = musicrender::ReadPiece(files[0]);
    WriteWhole(files[1], musicrender::StereoWave(musicrender::RenderPiece(piece, font)));
  } catch (const std::exception& e) {
    std::cerr << "orvan_musicrender: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
