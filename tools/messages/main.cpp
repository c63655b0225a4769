// orvan_messages OUT.pot: writes the catalogue template of the game's own text,
// made from its tables (GameMessages), which translators start from.
#include <fstream>
#include <iostream>

#include "game/messages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvan_messages OUT.pot\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << CatalogueTemplate(GameMessages(), ORVAN_VERSION);
  out.close();
  if (!out) {
    std::cerr << "orvan_messages: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
