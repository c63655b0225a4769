// The wavemix command: conversion output and errors, and the resolved settings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/pcm_rate_converter.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool with `args` (already quoted for the shell).
ToolRun Wavemix(const std::string& args, const TempDir& scratch) {
  const std::string errFile = (scratch.path() / "stderr.txt").string();
  const std::string command = std::string("'") + WAVEMIX_CLI + "' " + args + " 2>'" + errFile + "'";
  ToolRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return r;
}

class Cli : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedConfigDir config_{dir_.path()};
};

TEST_F(Cli, ConvertWritesTheConvertedSamples) {
  const std::string in = dir_.Write("in.wav", Wav(2, 22050, 16, Samples16({0x1000, 0x1000, 0x2000, 0, -0x1000, -0x1000, 0x5000, 0x5000})));
  ToolRun r = Wavemix("convert '" + in + "' --rate 11025", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("\x90\x70", 2));

  const std::string out = (dir_.path() / "out.raw").string();
  r = Wavemix("convert '" + in + "' --rate 44100 -o '" + out + "'", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  std::ifstream f(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Mono 144 144 112 208 at 22050, each followed by the midpoint toward the next.
  EXPECT_EQ(bytes, std::string("\x90\x90\x90\x80\x70\xA0\xD0\xD0", 8));
}

TEST_F(Cli, ConvertReportsTheMixersError) {
  const std::string missing = (dir_.path() / "missing.wav").string();
  ToolRun r = Wavemix("convert '" + missing + "' --rate 22050", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Failed to open wave file " + missing + "\n");
  EXPECT_TRUE(r.out.empty());
  const std::string text = dir_.Write("text.wav", std::string("not a wave at all"));
  r = Wavemix("convert '" + text + "' --rate 22050", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "This is not a WAVE file\n");
}

TEST_F(Cli, RefusesBadArguments) {
  for (const char* args : {"", "convert", "convert x.wav", "convert x.wav --rate 8000", "frobnicate", "info extra",
                           "play", "play a.wav --channel 8", "play a.wav --loops 70000", "render -o x.wav 0:0:a.wav",
                           "render --rate 11025 0:0:a.wav", "render --rate 11025 -o x.wav",
                           "render --rate 11025 -o x.wav 0:a.wav", "render --rate 11025 -o x.wav x:0:a.wav",
                           "render --rate 11025 -o x.wav 0:0:a.wav:0:65535"})
    EXPECT_EQ(Wavemix(args, dir_).status, 2) << args;
}

TEST_F(Cli, InfoShowsTheResolvedSettings) {
  dir_.Write("WAVEMIX.INI", std::string("[default]\nRemix=2\nSamplesPerSec=44\n[System audio output device]\n"
                                        "GoodWavePos=1\nWaveBlocks=9\n"));
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device list that is the same on every machine
  ToolRun r = Wavemix("info", dir_);
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"Output devices: 1\n", "  0: System audio output device (default)\n",
                           "Chosen device: 0, System audio output device\n", "Rate: 44100 samples per second",
                           "Block length: 4096 bytes\n", "Block count: 6\n", "Position source: device\n",
                           "Remix: delay (DelayRemix)\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

// The samples of a WAVE file the tool wrote, after checking its header.
Bytes RenderedSamples(const std::string& path, std::uint32_t rate) {
  std::ifstream f(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (file.size() < 44) {
    ADD_FAILURE() << "no WAVE file at " << path;
    return {};
  }
  const Bytes header(file.begin(), file.begin() + 36);
  Bytes expected = Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, rate, 8))});
  expected.resize(36);
  for (int i = 4; i < 8; ++i) expected[i] = header[i];  // the RIFF size depends on the length
  EXPECT_EQ(header, expected);
  const std::uint32_t size = file[40] | file[41] << 8 | file[42] << 16 | static_cast<std::uint32_t>(file[43]) << 24;
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_GE(file.size(), 44 + size);
  return Bytes(file.begin() + 44, file.begin() + 44 + std::min<std::size_t>(size, file.size() - 44));
}

Bytes Ramp(std::size_t n, int step) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = static_cast<std::uint8_t>((i * static_cast<std::size_t>(step)) % 256);
    if (b[i] == 128) b[i] = 129;
  }
  return b;
}

Bytes Part(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

TEST_F(Cli, RenderWritesWhatTheDevicePlayedInDeviceTime) {
  const Bytes a = Ramp(3000, 3), b = Ramp(1000, 5);
  const std::string aFile = dir_.Write("a.wav", Wav(1, 11025, 8, a));
  const std::string bFile = dir_.Write("b.wav", Wav(1, 11025, 8, b));
  const std::string out = (dir_.path() / "out.wav").string();
  ToolRun r = Wavemix("render --rate 11025 -o '" + out + "' 500:1:'" + bFile + "' 0:0:'" + aFile + "'", dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes played = RenderedSamples(out, 11025);
  // a from the start; the device runs dry after its two blocks; b at 500 ms.
  ASSERT_GE(played.size(), 5512u + 2048u);
  EXPECT_EQ(Part(played, 0, 2999), Part(a, 0, 2999));
  EXPECT_EQ(Part(played, 2999, 5512 - 2999), Bytes(5512 - 2999, 128));
  EXPECT_EQ(Part(played, 5512, 999), Part(b, 0, 999));
  // It ends once b's block has played: within a millisecond of its end.
  EXPECT_LE(played.size(), 5512u + 2048u + 11u);
  EXPECT_EQ(Part(played, 6511, played.size() - 6511), Bytes(played.size() - 6511, 128));
}

TEST_F(Cli, RenderTakesFlagsLoopsAndBlockSettings) {
  const Bytes a = Ramp(3000, 3), b = Ramp(300, 7);
  const std::string aFile = dir_.Write("a.wav", Wav(1, 22050, 8, a));
  const std::string bFile = dir_.Write("b.wav", Wav(1, 22050, 8, b));
  const std::string out = (dir_.path() / "out.wav").string();
  // b with high priority (4) starts now, under a, and plays three times.
  ToolRun r = Wavemix("render --rate 22050 --blocks 2 --block-length 512 -o '" + out + "' 0:0:'" + aFile + "' 0:1:'" +
                          bFile + "':4:2",
                      dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes played = RenderedSamples(out, 22050);
  ASSERT_GE(played.size(), 3072u);
  for (std::size_t k = 0; k < 899; ++k)
    ASSERT_EQ(played[k], std::clamp(a[k] + b[k % 300] - 128, 0, 255)) << k;
  EXPECT_EQ(Part(played, 899, 2999 - 899), Part(a, 899, 2999 - 899));
  // Blocks of 512: the last one written ends at 3072, and so does the render.
  EXPECT_LE(played.size(), 3072u + 23u);
}

TEST_F(Cli, RenderReportsTheMixersErrors) {
  const std::string missing = (dir_.path() / "missing.wav").string();
  ToolRun r = Wavemix("render --rate 11025 -o '" + (dir_.path() / "o.wav").string() + "' 0:0:'" + missing + "'", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Failed to open wave file " + missing + "\n");
  const std::string a = dir_.Write("a.wav", Wav(1, 11025, 8, Ramp(100, 3)));
  r = Wavemix("render --rate 11025 -o '" + (dir_.path() / "o.wav").string() + "' 0:9:'" + a + "'", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The specified channel was not open\n");
}

TEST_F(Cli, PlayPlaysTheFilesOnTheDeviceAndReturns) {
  // At the output's own rate (the disk driver's 44100), samples pass through unchanged.
  const Bytes a = Ramp(3000, 3), b = Ramp(1000, 5);
  const std::string aFile = dir_.Write("a.wav", Wav(1, 44100, 8, a));
  const std::string bFile = dir_.Write("b.wav", Wav(1, 44100, 8, b));
  const std::string disk = (dir_.path() / "disk.raw").string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
  ToolRun r = Wavemix("play '" + aFile + "' '" + bFile + "' --channel 3 --rate 44100", dir_);
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<float> played = DiskOutputLeft(disk);
  auto levels = [](const Bytes& wave) {
    std::vector<float> v;
    for (std::uint8_t s : wave) v.push_back(platform::PcmRateConverter::Level(s));
    return v;
  };
  // Both files, whole but for their final byte (the mixer plays a wave up to it), in order.
  const std::vector<float> aLevels = levels(a), bLevels = levels(b);
  const auto at = std::search(played.begin(), played.end(), aLevels.begin(), aLevels.end() - 1);
  ASSERT_NE(at, played.end());
  EXPECT_NE(std::search(at + 2999, played.end(), bLevels.begin(), bLevels.end() - 1), played.end());
}

}  // namespace
}  // namespace wavemix::test
