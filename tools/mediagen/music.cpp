#include "media.h"
namespace mediagen {
std::vector<MediaFile> GenerateMusic() { return {}; }
}
