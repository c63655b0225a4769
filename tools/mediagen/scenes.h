// One drawing routine per scene family. Each returns a finished picture.
#pragma once

#include "canvas.h"

namespace mediagen {

// The title; `special` is the rarer variant in crimson and gold.
Canvas TitlePicture(bool special);

// The prologue, n = 1..8: the hero's past battles, the quiet picture the
// years are counted on, and time flowing on.
Canvas PastPicture(int n);

// The end of the universe, n = 1..6.
Canvas UniversePicture(int n);

// The dive towards the centre: frame 0..6 (a continuous animation), then the
// close-up of the hero plunging in.
constexpr int kDiveFrames = 7;
Canvas DiveFrame(int frame);
Canvas DiveCloseUp();

// Arriving at the innermost centre, n = 0..2.
Canvas CentrePicture(int n);

enum class BattleShot {
  AloneRest, AlonePush, Crushed, CompanionArrives,
  TogetherRest, TogetherPush, GainingA, GainingB, Blast,
};
Canvas BattlePicture(BattleShot shot);

// The ending: n = 1..8; `variant` selects the in-between frame after 6.
Canvas EndingPicture(int n, bool variant = false);

}  // namespace mediagen
