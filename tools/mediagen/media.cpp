/*
 * Collects every generated file in memory, pictures first, then sound effects, then music, and
 * writes them under an output folder. Icons go through the same writer, which creates each file's
 * folders and overwrites files already there.
 */
#include "media.h"

#include <fstream>
#include <stdexcept>

namespace mediagen {

std::vector<MediaFile> GenerateAllMedia() {
  std::vector<MediaFile> all = GeneratePictures();
  for (auto* family : {&GenerateSoundEffects, &GenerateMusic})
    for (MediaFile& f : family()) all.push_back(std::move(f));
  return all;
}

namespace {

void WriteFiles(const std::filesystem::path& outDir, const std::vector<MediaFile>& files) {
  for (const MediaFile& file : files) {
    const std::filesystem::path target = outDir / file.path;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    // A failed open leaves the stream failed too, so this one check covers both opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + target.string());
  }
}

}  // namespace

void WriteAllMedia(const std::filesystem::path& outDir) { WriteFiles(outDir, GenerateAllMedia()); }

void WriteIcons(const std::filesystem::path& outDir) { WriteFiles(outDir, GenerateIcons()); }

}  // namespace mediagen
