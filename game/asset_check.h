// The game's data, checked before it is needed: every picture, wave and piece of
// music the story loads, each loaded as the game loads it.
#pragma once
#include <string>
#include <vector>

// Every file the game loads, as "cg/title.bmp", "dat/1.wav" or "dat/y.mid".
const std::vector<std::string>& GameAssetFiles();

struct AssetProblem {
  std::string file;   // as GameAssetFiles names it
  std::string error;  // the text the game would report or swallow
};

// Loads each file from beside the executable, as the game would (pictures through
// the picture loader, waves through a mixer session and its conversion, music
// through the sequencers' reader), and returns what failed. Needs the platform
// installed; the headless one is enough.
std::vector<AssetProblem> CheckAssets();
