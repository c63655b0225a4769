#include "mixer/profile.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/file_read.h"

namespace wavemix {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Device names come from the sound system and may hold any bytes; only ASCII
// letters fold, everything else must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Settings files are a few hundred bytes; anything this large is not one.
constexpr std::size_t kMaxProfileBytes = 1 << 20;

// The whole of a regular file of at most kMaxProfileBytes, or nothing: a stray
// directory or pipe in the configuration directory must not stop a program that
// only wanted its defaults.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& path) {
  try {
    const std::vector<std::uint8_t> bytes = platform::ReadRegularFile(path.string(), kMaxProfileBytes);
    return std::string(bytes.begin(), bytes.end());
  } catch (const platform::FileReadError&) {
    return std::nullopt;
  }
}

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

}  // namespace

std::filesystem::path ConfigDirectory() {
  if (const char* dir = NonEmptyEnv(kConfigDirVariable)) return dir;
  if (const char* dir = NonEmptyEnv("XDG_CONFIG_HOME")) return dir;
  if (const char* home = NonEmptyEnv("HOME")) return std::filesystem::path(home) / ".config";
  return {};
}

ProfileFile ProfileFile::Parse(std::string_view text) {
  ProfileFile file;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) {
        current = nullptr;  // a broken header: its keys belong to no section
        continue;
      }
      file.sections_.push_back(Section{std::string(Trim(line.substr(1, close - 1))), {}});
      current = &file.sections_.back();
      continue;
    }
    std::size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    current->entries.push_back(Entry{std::string(Trim(line.substr(0, eq))), std::string(value)});
  }
  return file;
}

ProfileFile ProfileFile::Load(const std::string& fileName) {
  std::filesystem::path dir = ConfigDirectory();
  if (dir.empty()) return {};
  const std::optional<std::string> text = ReadSettingsText(dir / fileName);
  return text ? Parse(*text) : ProfileFile{};
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  // A section may appear more than once; its keys are looked up in file order.
  for (const Section& s : sections_) {
    if (!SameName(s.name, section)) continue;
    for (const Entry& e : s.entries) {
      if (!SameName(e.key, key)) continue;
      std::string_view v = e.value;
      bool negative = false;
      if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
      }
      if (v.empty() || v.front() < '0' || v.front() > '9') return defaultValue;
      // Unsigned arithmetic: an absurdly long number wraps instead of overflowing.
      std::uint32_t n = 0;
      for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10u + static_cast<std::uint32_t>(c - '0');
      }
      if (negative) n = 0u - n;
      return static_cast<int>(n);
    }
  }
  return defaultValue;
}

int ProfileInt(const std::string& fileName, std::string_view section, std::string_view key, int defaultValue) {
  return ProfileFile::Load(fileName).GetInt(section, key, defaultValue);
}

}  // namespace wavemix
