#include "media.h"
namespace mediagen {
std::vector<MediaFile> GenerateSoundEffects() { return {}; }
std::vector<MediaFile> GenerateMusic() { return {}; }
}
