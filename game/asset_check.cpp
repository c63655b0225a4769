#include "game/asset_check.h"

#include <memory>

#include "game/unit1.h"
#include "mixer/wavemix.h"
#include "platform/bmp_file.h"
#include "platform/canvas.h"
#include "platform/sequencer.h"

namespace {

struct Folder {
  const char* name;
  const char* extension;
  std::vector<const char*> files;
};

// The story's pictures in the order it shows them, the two title pictures first.
const Folder kPictures{"cg", ".bmp",
                       {"title",  "title_s", "kako1",    "kako2",   "kako3",    "kako4",    "kako5",  "kako6",
                        "kako7",  "kako8",   "uni1",     "uni2",    "uni3",     "uni4",     "uni5",   "uni6",
                        "orv0",   "orv1",    "orv2",     "orv3",    "orv3a",    "orv3b",    "orv3c",  "orv4",
                        "in0",    "in1",     "in2",      "battle1", "battle2",  "battle3",  "battle3a", "battle4",
                        "battle5", "battle5a", "battle5b", "battle6", "end1",   "end2",     "end3",   "end4",
                        "end5",   "end6",    "end6a",    "end7",    "end8"}};
const Folder kWaves{"dat", ".wav", {"1", "2", "3", "4", "katan", "baku", "baku2", "kaminari"}};
// The pieces in the order the story first plays them (the page fetches them so).
const Folder kMusic{"dat", ".mid", {"2", "up", "1", "white", "light_e", "y"}};

std::string NameIn(const Folder& folder, const char* file) { return std::string(file) + folder.extension; }

// One session for every wave, closed however the check ends.
struct SessionCloser {
  void operator()(wavemix::MixSession* session) const { wavemix::WaveMixCloseSession(session); }
};

}  // namespace

const std::vector<std::string>& GameAssetFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> all;
    for (const Folder* folder : {&kPictures, &kWaves, &kMusic})
      for (const char* file : folder->files) all.push_back(std::string(folder->name) + "/" + NameIn(*folder, file));
    return all;
  }();
  return files;
}

std::vector<AssetProblem> CheckAssets() {
  std::vector<AssetProblem> problems;
  auto check = [&](const Folder& folder, const char* file, auto&& load) {
    const std::string name = NameIn(folder, file);
    try {
      load(TForm1::AssetPath(folder.name, name));
    } catch (const std::exception& e) {
      problems.push_back({std::string(folder.name) + "/" + name, e.what()});
    }
  };

  for (const char* file : kPictures.files) check(kPictures, file, [](const std::string& path) { platform::LoadBmp(path); });

  // The game's waves are converted to the session's format as they load; a session
  // that cannot even be made is every wave's problem.
  std::unique_ptr<wavemix::MixSession, SessionCloser> session;
  std::string noSession;
  try {
    session.reset(wavemix::WaveMixInit());
  } catch (const std::exception& e) {
    noSession = e.what();
  }
  for (const char* file : kWaves.files)
    check(kWaves, file, [&](const std::string& path) {
      if (!session) throw std::runtime_error(noSession);
      wavemix::WaveMixFreeWave(session.get(), wavemix::WaveMixOpenWave(session.get(), path.c_str()));
    });

  for (const char* file : kMusic.files)
    check(kMusic, file, [](const std::string& path) {
      platform::MidiPiece piece;
      std::string why;
      if (const std::uint32_t code = platform::ReadMidiPiece(path, piece, &why); code != platform::kSeqOk)
        throw std::runtime_error(platform::SequencerErrorText(code) + " (" + why + ")");
    });
  return problems;
}
