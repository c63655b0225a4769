// The settings reader: how INI text reads as integers, and where the file is found.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mixer/profile.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

// Each case reads through GetInt with -1 as the fallback, so -1 in the table means the key was not
// found or did not read as a number.
TEST(Profile, ReadsIntegersFromIniText) {
  const char* const text =
      "\xEF\xBB\xBF; a comment line\r\n"
      "orphan=5\r\n"
      "[General]\r\n"
      "  Plain = 42  \r\n"
      "Negative=-17\n"
      "Plus=+8\n"
      "Trailing=12ms\n"
      "Letters=abc\n"
      "Empty=\n"
      "NoEquals\n"
      "Quoted=\"33\"\n"
      "Huge=4294967297\n"
      "Spaced=- 3\n"
      "Twice=1\n"
      "Twice=2\n"
      "[ Padded Section ]\n"
      "k=7\n"
      "[broken\n"
      "lost=9\n"
      "[general]\n"
      "Later=3\n"
      "Twice=99\n";
  // The table shows the reading rules. Section and key names match in any case. A second [general]
  // section adds keys to the first, but Twice=2 and Twice=99 do not replace the first value.
  // Digits are read until the first non-digit. 4294967297 is 2^32 + 1 and reads as 1. Keys before
  // any section, and keys under an unclosed bracket, are never found.
  const wavemix::ProfileFile f = wavemix::ProfileFile::Parse(text);
  const struct {
    const char* section;
    const char* key;
    int expected;
  } cases[] = {
      {"General", "Plain", 42},   {"general", "PLAIN", 42},   {"GENERAL", "negative", -17},
      {"General", "Plus", 8},     {"General", "Trailing", 12}, {"General", "Letters", -1},
      {"General", "Empty", -1},   {"General", "NoEquals", -1}, {"General", "Quoted", 33},
      {"General", "Huge", 1},     {"General", "Spaced", -1},   {"General", "Twice", 1},
      {"General", "Later", 3},    {"Padded Section", "k", 7},  {"", "orphan", -1},
      {"broken", "lost", -1},     {"General", "Missing", -1},  {"Nowhere", "Plain", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(f.GetInt(c.section, c.key, -1), c.expected);
  }
}

TEST(Profile, GarbageReadsAsEmpty) {
  // The length is given explicitly so that the leading zero byte does not end the string.
  const std::string garbage("\0\xFF[\x01=\n\n==\r[]]]\x80\x81", 16);
  const wavemix::ProfileFile f = wavemix::ProfileFile::Parse(garbage);
  // Text with no usable line gives no keys at all, so the fallback comes back.
  EXPECT_EQ(f.GetInt("general", "WaveOutDevice", 77), 77);
  EXPECT_EQ(wavemix::ProfileFile::Parse("").GetInt("a", "b", 5), 5);
}

// Sets or clears an environment variable for the object's life.
class ScopedEnv {
 public:
  // The previous value is kept only when the variable was set, so the destructor can tell whether
  // to restore it or unset it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The cases show the order of choice: the own variable when it is non-empty, then XDG_CONFIG_HOME,
// then HOME with .config appended. An empty own variable counts as unset.
TEST(Profile, FindsTheConfigurationDirectory) {
  ScopedEnv home("HOME", "/home/player");
  {
    ScopedEnv own(wavemix::kConfigDirVariable, nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(wavemix::ConfigDirectory(), "/home/player/.config");
  }
  {
    ScopedEnv own(wavemix::kConfigDirVariable, "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(wavemix::ConfigDirectory(), "/xdg");
  }
  {
    ScopedEnv own(wavemix::kConfigDirVariable, "/mine");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(wavemix::ConfigDirectory(), "/mine");
  }
}

// A missing file gives the fallback and is not created by the read. Once the file is written, the
// same call finds it.
TEST(Profile, LoadsFromTheDirectoryAndNeverWrites) {
  TempDir dir;
  ScopedConfigDir scope(dir.path());
  EXPECT_EQ(wavemix::ProfileInt("WAVEMIX.INI", "general", "WaveOutDevice", 4), 4);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "WAVEMIX.INI"));
  dir.Write("WAVEMIX.INI", std::string("[general]\nWaveOutDevice=2\n"));
  EXPECT_EQ(wavemix::ProfileInt("WAVEMIX.INI", "general", "WaveOutDevice", 4), 2);
}

}  // namespace
}  // namespace wavemix::test
