// Integer settings from INI files in the user's configuration directory, read the
// way the mixer's settings have always been read: section and key names match
// without regard to ASCII case, a missing file, section or key gives the caller's
// default, and nothing is ever written.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wavemix {

// Environment variable that names the configuration directory outright; used by
// tests and by players who keep their settings elsewhere.
constexpr const char* kConfigDirVariable = "ORVAN_CONFIG_DIR";

// $ORVAN_CONFIG_DIR, else $XDG_CONFIG_HOME, else $HOME/.config. Empty when none
// of them is set.
std::filesystem::path ConfigDirectory();

// A parsed INI text. Parsing never fails: lines that are neither a [section]
// header nor a key=value pair are ignored, so a garbage file reads as empty.
class ProfileFile {
 public:
  static ProfileFile Parse(std::string_view text);
  // The file `fileName` in ConfigDirectory(). A missing or unreadable file, one
  // that is not a regular file (a directory, a FIFO) or one over a megabyte
  // reads as empty, so every setting keeps its default. Never blocks, never throws
  // but std::bad_alloc.
  static ProfileFile Load(const std::string& fileName);

  // The value of the first `key` in the first section named `section`, as an
  // integer: optional blanks, an optional sign, then decimal digits up to the
  // first non-digit ("12ms" is 12; wider values wrap at 32 bits). A missing key,
  // an empty value or one that starts without a digit gives `defaultValue`.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

// One read of ProfileFile::Load(fileName).GetInt(section, key, defaultValue).
int ProfileInt(const std::string& fileName, std::string_view section, std::string_view key, int defaultValue);

}  // namespace wavemix
