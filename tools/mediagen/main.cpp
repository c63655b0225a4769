// orvan_mediagen OUTDIR: writes the game's cg/ and dat/ folders under OUTDIR,
// and its icons (icon.bmp and icons/).
#include <exception>
#include <iostream>

#include "media.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvan_mediagen OUTDIR\n";
    return 2;
  }
  try {
    mediagen::WriteAllMedia(argv[1]);
    mediagen::WriteIcons(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "orvan_mediagen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
