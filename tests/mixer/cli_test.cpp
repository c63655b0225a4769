// The wavemix command: conversion output and errors, and the resolved settings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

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
  for (const char* args : {"", "convert", "convert x.wav", "convert x.wav --rate 8000", "frobnicate", "info extra"})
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

}  // namespace
}  // namespace wavemix::test
