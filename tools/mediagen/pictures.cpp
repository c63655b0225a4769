// The picture table: every file name in cg/ and the scene routine that draws it.
#include <functional>
#include <string>

#include "media.h"
#include "scenes.h"

namespace mediagen {

std::vector<MediaFile> GeneratePictures() {
  using Draw = std::function<Canvas()>;
  // Pairs each base file name with a deferred drawing, so nothing is drawn until the final loop,
  // and push order alone fixes the order of the returned files.
  std::vector<std::pair<std::string, Draw>> table = {
      {"title", [] { return TitlePicture(false); }},
      {"title_s", [] { return TitlePicture(true); }},
  };
  for (int n = 1; n <= 8; ++n)
    table.push_back({"kako" + std::to_string(n), [n] { return PastPicture(n); }});
  for (int n = 1; n <= 6; ++n)
    table.push_back({"uni" + std::to_string(n), [n] { return UniversePicture(n); }});
  // Holds seven names to match kDiveFrames = 7, frames 0..6.
  const char* diveNames[kDiveFrames] = {"orv0", "orv1", "orv2", "orv3", "orv3a", "orv3b", "orv3c"};
  for (int f = 0; f < kDiveFrames; ++f) table.push_back({diveNames[f], [f] { return DiveFrame(f); }});
  table.push_back({"orv4", [] { return DiveCloseUp(); }});
  for (int n = 0; n <= 2; ++n)
    table.push_back({"in" + std::to_string(n), [n] { return CentrePicture(n); }});
  const std::pair<const char*, BattleShot> battles[] = {
      {"battle1", BattleShot::AloneRest},        {"battle2", BattleShot::AlonePush},
      {"battle3", BattleShot::Crushed},          {"battle3a", BattleShot::CompanionArrives},
      {"battle4", BattleShot::TogetherRest},     {"battle5", BattleShot::TogetherPush},
      {"battle5a", BattleShot::GainingA},        {"battle5b", BattleShot::GainingB},
      {"battle6", BattleShot::Blast},
  };
  // The init-capture copies the structured binding, since C++17 lambdas cannot capture a binding
  // directly.
  for (const auto& [name, shot] : battles)
    table.push_back({name, [shot = shot] { return BattlePicture(shot); }});
  for (int n = 1; n <= 8; ++n) {
    table.push_back({"end" + std::to_string(n), [n] { return EndingPicture(n); }});
    // Pushed inside the loop so end6a lands between end6 and end7; the true flag makes
    // EndingPicture draw ignition stage 1.
    if (n == 6) table.push_back({"end6a", [] { return EndingPicture(6, true); }});
  }

  std::vector<MediaFile> files;
  // draw() runs here, once per entry, and "kako3", for example, becomes "cg/kako3.bmp".
  for (const auto& [name, draw] : table) files.push_back({"cg/" + name + ".bmp", EncodeBmp(draw())});
  return files;
}

}  // namespace mediagen
