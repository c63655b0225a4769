// The wavemix command: conversion output and errors, and the resolved settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/pcm_rate_converter.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

// Result of one run of the tool. status is its exit code, or -1 when popen fails or the tool did
// not exit normally (for example, when a signal kills it). out holds all of standard output and
// err all of standard error.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool with `args` (already quoted for the shell).
ToolRun Wavemix(const std::string& args, const TempDir& scratch, const std::string& prefix = "") {
  // Standard error goes to a file in scratch because popen captures only standard output. The file
  // is read back after pclose, when the tool has finished writing it.
  const std::string errFile = (scratch.path() / "stderr.txt").string();
  // prefix goes in front of the tool's quoted path so that a wrapper such as "timeout 20 " runs
  // it. args are pasted in as they are, so callers quote paths themselves.
  const std::string command = prefix + "'" + WAVEMIX_CLI + "' " + args + " 2>'" + errFile + "'";
  ToolRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // The pipe is drained to end of file before pclose, so a tool that writes more than the pipe
  // holds never blocks waiting for a reader.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(p);
  // Only a normal exit yields a code. A death by signal maps to -1, like a failed popen, and so
  // never matches the 0, 1 or 2 the tests expect.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return r;
}

class Cli : public ::testing::Test {
 protected:
  TempDir dir_;
  // config_ is built from dir_, which is declared first and so is constructed first; swapping the
  // two members would hand it an unbuilt path.
  ScopedConfigDir config_{dir_.path()};
};

TEST_F(Cli, ConvertWritesTheConvertedSamples) {
  // Two 16-bit channels at 22050. The frames (0x1000,0x1000), (0x2000,0), (-0x1000,-0x1000) and
  // (0x5000,0x5000) average to 0x1000, 0x1000, -0x1000 and 0x5000. Their high bytes plus 128 give
  // the 8-bit mono samples 144, 144, 112, 208.
  const std::string in = dir_.Write("in.wav", Wav(2, 22050, 16, Samples16({0x1000, 0x1000, 0x2000, 0, -0x1000, -0x1000, 0x5000, 0x5000})));
  ToolRun r = Wavemix("convert '" + in + "' --rate 11025", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  // Without -o the raw samples go to standard output. Halving the rate keeps every other sample,
  // frames 0 and 2: 0x90 and 0x70.
  EXPECT_EQ(r.out, std::string("\x90\x70", 2));

  const std::string out = (dir_.path() / "out.raw").string();
  // With -o the samples go to the file, and standard output stays empty.
  r = Wavemix("convert '" + in + "' --rate 44100 -o '" + out + "'", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  std::ifstream f(out, std::ios::binary);
  // 144 to 112 gives the midpoint 0x80 and 112 to 208 gives 0xA0. The last sample has no next one
  // to meet halfway, so 0xD0 is repeated.
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Mono 144 144 112 208 at 22050, each followed by the midpoint toward the next.
  EXPECT_EQ(bytes, std::string("\x90\x90\x90\x80\x70\xA0\xD0\xD0", 8));
}

// Errors from the mixer itself exit with 1 and print the mixer's message without the "wavemix: "
// prefix that argument errors get.
TEST_F(Cli, ConvertReportsTheMixersError) {
  const std::string missing = (dir_.path() / "missing.wav").string();
  ToolRun r = Wavemix("convert '" + missing + "' --rate 22050", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Failed to open wave file " + missing + "\n");
  EXPECT_TRUE(r.out.empty());
  // This file exists but has no WAVE header, so it fails on its content rather than on opening.
  const std::string text = dir_.Write("text.wav", std::string("not a wave at all"));
  r = Wavemix("convert '" + text + "' --rate 22050", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "This is not a WAVE file\n");
}

TEST_F(Cli, RefusesBadArgumentsNamingThem) {
  // Each case must fail on its arguments alone. The files named are never created, yet every
  // expected error is about the arguments.
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"", "a command is needed: convert, info, play or render (wavemix --help)"},
      {"frobnicate", "unknown command \"frobnicate\"; the commands are convert, info, play and render"},
      {"convert", "convert needs a FILE"},
      {"convert x.wav", "convert needs --rate 11025, 22050 or 44100"},
      {"convert x.wav --rate 8000", "--rate must be 11025, 22050 or 44100, not \"8000\""},
      {"convert x.wav --rate 0", "--rate must be 11025, 22050 or 44100, not \"0\""},
      {"convert x.wav --rate -1", "--rate must be 11025, 22050 or 44100, not \"-1\""},
      {"convert x.wav --rate abc", "--rate must be 11025, 22050 or 44100, not \"abc\""},
      {"convert x.wav --rate", "--rate needs a value"},
      {"convert x.wav -o", "-o needs a value"},
      {"convert x.wav y.wav --rate 11025", "convert takes one FILE, not also \"y.wav\""},
      {"convert x.wav --rat 11025", "unknown option \"--rat\" for convert"},
      {"info extra", "info takes no arguments, not \"extra\""},
      {"play", "play needs at least one FILE"},
      {"play a.wav --channel 8", "--channel must be 0 to 7, not \"8\""},
      {"play a.wav --channel 010", "--channel must be 0 to 7, not \"010\""},  // decimal, not octal
      {"play a.wav --loops 70000", "--loops must be 0 to 65535, not \"70000\""},
      {"play a.wav --flags 16", "--flags must be 0 to 15, not \"16\""},
      {"play a.wav --flags ' 1'", "--flags must be 0 to 15, not \" 1\""},
      {"play a.wav --loops", "--loops needs a value"},
      {"render -o x.wav 0:0:a.wav", "render needs --rate 11025, 22050 or 44100"},
      {"render --rate 11025 0:0:a.wav", "render needs -o OUT.wav"},
      {"render --rate 11025 -o x.wav", "render needs at least one EVENT"},
      {"render --rate 11025 --blocks 0 -o x.wav 0:0:a.wav", "--blocks must be 2 to 6, not \"0\""},
      {"render --rate 11025 --blocks 7 -o x.wav 0:0:a.wav", "--blocks must be 2 to 6, not \"7\""},
      {"render --rate 11025 --block-length 511 -o x.wav 0:0:a.wav", "--block-length must be 512 to 4096, not \"511\""},
      {"render --rate 11025 -o x.wav 0:a.wav", "event \"0:a.wav\" is not MS:CHANNEL:FILE[:FLAGS[:LOOPS]]"},
      {"render --rate 11025 -o x.wav x:0:a.wav",
       "MS must be 0 to 1200000 (a render is at most 20 minutes), not \"x\" (event \"x:0:a.wav\")"},
      {"render --rate 11025 -o x.wav ::a.wav",
       "MS must be 0 to 1200000 (a render is at most 20 minutes), not \"\" (event \"::a.wav\")"},
      {"render --rate 11025 -o x.wav -5:0:a.wav",
       "MS must be 0 to 1200000 (a render is at most 20 minutes), not \"-5\" (event \"-5:0:a.wav\")"},
      {"render --rate 11025 -o x.wav 1200001:0:a.wav",
       "MS must be 0 to 1200000 (a render is at most 20 minutes), not \"1200001\" (event \"1200001:0:a.wav\")"},
      {"render --rate 11025 -o x.wav 0:8:a.wav", "channel must be 0 to 7, not \"8\" (event \"0:8:a.wav\")"},
      {"render --rate 11025 -o x.wav 0:-1:a.wav", "channel must be 0 to 7, not \"-1\" (event \"0:-1:a.wav\")"},
      {"render --rate 11025 -o x.wav 0:0:", "FILE is missing (event \"0:0:\")"},
      {"render --rate 11025 -o x.wav 0:0:a.wav:0:65535",
       "LOOPS 65535 repeats forever, and a render must end (event \"0:0:a.wav:0:65535\")"},
      {"render --rate 11025 -o x.wav --x", "unknown option \"--x\" for render"},
  };
  // Args reach the shell unquoted, so "--flags ' 1'" passes a value with a leading space, which
  // must be refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Wavemix(c.args, dir_);
    EXPECT_EQ(r.status, 2);
    // Usage errors are prefixed with the program name, end in one newline, exit with 2 and leave
    // standard output empty.
    EXPECT_EQ(r.err, std::string("wavemix: ") + c.error + "\n");
    EXPECT_TRUE(r.out.empty());
  }
}

// Help is not an error. It exits with 0 and prints on standard output, whether asked for alone,
// after a command, or after other options.
TEST_F(Cli, HelpGoesToStandardOutput) {
  for (const char* args : {"--help", "-h", "play --help", "render --rate 11025 -h"}) {
    SCOPED_TRACE(args);
    const ToolRun r = Wavemix(args, dir_);
    EXPECT_EQ(r.status, 0);
    // rfind from position 0 can only match at the very start, so this checks that the output
    // begins with the usage line.
    EXPECT_EQ(r.out.rfind("usage: wavemix convert FILE", 0), 0u) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

// Each kind of path that is not a plain readable file must fail like a missing file instead of
// blocking, for convert and render alike.
TEST_F(Cli, InputsThatAreNotRegularFilesFailWithoutWaiting) {
  for (NotARegularFile kind : kNotARegularFile) {
    SCOPED_TRACE(Describe(kind));
    if (kind == NotARegularFile::kUnreadable && !PermissionsApply()) continue;  // root reads it anyway
    // The kind's number goes into the name, so every kind gets its own path in the shared
    // directory.
    const std::string path = (dir_.path() / ("in" + std::to_string(static_cast<int>(kind)) + ".wav")).string();
    Make(kind, path, Wav(1, 11025, 8, {1, 2, 3}));
    // `timeout` turns a wait for a FIFO's writer into a failure (status 124).
    ToolRun r = Wavemix("convert '" + path + "' --rate 11025", dir_, "timeout 20 ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open wave file " + path + "\n");
    // 0:0:'path' is one shell word, so the event reaches the tool as a single argument with the
    // quotes removed.
    r = Wavemix("render --rate 11025 -o '" + (dir_.path() / "o.wav").string() + "' 0:0:'" + path + "'", dir_,
                "timeout 20 ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open wave file " + path + "\n");
  }
}

// Out-of-range INI values come back resolved: SamplesPerSec=44 shows as a rate of 44100, and
// WaveBlocks=9 as 6 blocks, the most --blocks accepts. The second section is named after the one
// device the dummy driver lists.
TEST_F(Cli, InfoShowsTheResolvedSettings) {
  dir_.Write("WAVEMIX.INI", std::string("[default]\nRemix=2\nSamplesPerSec=44\n[System audio output device]\n"
                                        "GoodWavePos=1\nWaveBlocks=9\n"));
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device list that is the same on every machine
  // The variable is set before the run so the tool inherits it, and removed right after so it does
  // not reach later tests.
  ToolRun r = Wavemix("info", dir_);
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(r.status, 0) << r.err;
  // Each line is looked for anywhere in the output, so other lines and their order do not matter.
  // The rate line has no newline, so more text may follow on it.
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
  // 44 bytes is a 12-byte RIFF header, a 24-byte fmt chunk and the 8-byte data chunk header;
  // anything shorter cannot hold samples.
  if (file.size() < 44) {
    ADD_FAILURE() << "no WAVE file at " << path;
    return {};
  }
  // The first 36 bytes are the RIFF header and fmt chunk. They are compared with the ones the
  // support code builds for 8-bit samples at rate, with only the RIFF size taken from the file.
  const Bytes header(file.begin(), file.begin() + 36);
  Bytes expected = Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, rate, 8))});
  expected.resize(36);
  for (int i = 4; i < 8; ++i) expected[i] = header[i];  // the RIFF size depends on the length
  EXPECT_EQ(header, expected);
  // The data size is little-endian. The top byte is widened to 32 bits first because a byte of 128
  // or more, shifted left by 24 as an int, would overflow.
  const std::uint32_t size = file[40] | file[41] << 8 | file[42] << 16 | static_cast<std::uint32_t>(file[43]) << 24;
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_GE(file.size(), 44 + size);
  // When the declared size is larger than the file, the check above fails, and min keeps the copy
  // inside the file.
  return Bytes(file.begin() + 44, file.begin() + 44 + std::min<std::size_t>(size, file.size() - 44));
}

// Builds a ramp of n samples rising by step modulo 256. The value 128, the 8-bit silence level the
// render tests look for in gaps, becomes 129, so a ramp never looks like silence. With step 3,
// sample 128 is 384 % 256 = 128 and is stored as 129.
Bytes Ramp(std::size_t n, int step) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = static_cast<std::uint8_t>((i * static_cast<std::size_t>(step)) % 256);
    if (b[i] == 128) b[i] = 129;
  }
  return b;
}

// Copies n bytes starting at from without a bounds check, so callers check the size with ASSERT_GE
// first.
Bytes Part(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

TEST_F(Cli, RenderWritesWhatTheDevicePlayedInDeviceTime) {
  const Bytes a = Ramp(3000, 3), b = Ramp(1000, 5);
  const std::string aFile = dir_.Write("a.wav", Wav(1, 11025, 8, a));
  const std::string bFile = dir_.Write("b.wav", Wav(1, 11025, 8, b));
  const std::string out = (dir_.path() / "out.wav").string();
  // The later event comes first on the command line; each event still starts at its own MS.
  ToolRun r = Wavemix("render --rate 11025 -o '" + out + "' 500:1:'" + bFile + "' 0:0:'" + aFile + "'", dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes played = RenderedSamples(out, 11025);
  // a from the start; the device runs dry after its two blocks; b at 500 ms.
  ASSERT_GE(played.size(), 5512u + 2048u);
  // 5512 is 500 ms at 11025 samples a second (5512.5, truncated). The mixer plays a wave up to its
  // final byte, so 2999 of a's 3000 samples sound, followed by silence until b.
  EXPECT_EQ(Part(played, 0, 2999), Part(a, 0, 2999));
  EXPECT_EQ(Part(played, 2999, 5512 - 2999), Bytes(5512 - 2999, 128));
  EXPECT_EQ(Part(played, 5512, 999), Part(b, 0, 999));
  // It ends once b's block has played: within a millisecond of its end.
  EXPECT_LE(played.size(), 5512u + 2048u + 11u);
  // 6511 is 5512 + 999, where b's played samples end; only silence (128) may follow.
  EXPECT_EQ(Part(played, 6511, played.size() - 6511), Bytes(played.size() - 6511, 128));
}

// Two blocks of 512 bytes at 22050; b loops twice more, so it plays three times over a.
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
  // Three plays of 300 samples make 900, and the last play stops short of its final byte, so 899
  // samples are mixed.
  for (std::size_t k = 0; k < 899; ++k)
    ASSERT_EQ(played[k], std::clamp(a[k] + b[k % 300] - 128, 0, 255)) << k;
  // From 899, a plays alone up to its own last byte at 2999.
  EXPECT_EQ(Part(played, 899, 2999 - 899), Part(a, 899, 2999 - 899));
  // Blocks of 512: the last one written ends at 3072, and so does the render.
  EXPECT_LE(played.size(), 3072u + 23u);
}

// A bad file in an event ends the render with status 1 and the mixer's own message, just as in
// convert.
TEST_F(Cli, RenderReportsTheMixersErrors) {
  const std::string missing = (dir_.path() / "missing.wav").string();
  ToolRun r = Wavemix("render --rate 11025 -o '" + (dir_.path() / "o.wav").string() + "' 0:0:'" + missing + "'", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Failed to open wave file " + missing + "\n");
  const std::string text = dir_.Write("text.wav", std::string("not a wave at all"));
  r = Wavemix("render --rate 11025 -o '" + (dir_.path() / "o.wav").string() + "' 0:2:'" + text + "'", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "This is not a WAVE file\n");
}

TEST_F(Cli, RenderStopsAtTwentyMinutes) {
  const std::string out = (dir_.path() / "out.wav").string();
  const std::string shortWave = dir_.Write("short.wav", Wav(1, 11025, 8, Ramp(100, 3)));
  const std::string longWave = dir_.Write("long.wav", Wav(1, 11025, 8, Ramp(100000, 3)));
  // 11025 * 60 * 20 = 13230000 samples, the most a render writes.
  const std::uint32_t longest = 11025 * 60 * 20;
  const std::string tooLong =
      "wavemix: the render would pass 20 minutes (13230000 samples at 11025 a second), the most it writes\n";
  // A 100-sample wave at 1199 s ends at 1199 * 11025 + 100 = 13218975 + 100, inside the limit. One
  // at exactly 1200000 ms would start at 13230000 and pass it. 132 plays of 100000 samples fill
  // 13200000, while 133 would need 13300000.
  const struct {
    const char* name;
    std::string event;
    std::uint32_t sounding;  // samples up to the end of the last wave; 0 for a render refused
  } cases[] = {
      {"a wave a second before the end", "1199000:0:'" + shortWave + "'", 1199 * 11025 + 100},
      {"a wave at the very end", "1200000:0:'" + shortWave + "'", 0},
      {"132 plays of 100000 samples", "0:0:'" + longWave + "':0:131", 13200000},
      {"133 plays of 100000 samples", "0:0:'" + longWave + "':0:132", 0},
      // 21475 plays pass what 32 bits can count; they are not cut to nothing.
      {"21475 plays of 100000 samples", "0:0:'" + longWave + "':0:21474", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is removed first so a refused render is seen to write nothing, without being
    // confused with the previous case's file.
    std::filesystem::remove(out);
    const ToolRun r = Wavemix("render --rate 11025 -o '" + out + "' " + c.event, dir_);
    if (c.sounding) {
      EXPECT_EQ(r.status, 0) << r.err;
      const std::uintmax_t size = std::filesystem::file_size(out);
      // The file holds at least the 44-byte header and every sample up to the last wave's end,
      // less that wave's unplayed final byte. It holds at most the header and 20 minutes of
      // samples.
      EXPECT_GE(size, 44u + c.sounding - 1);
      EXPECT_LE(size, 44u + longest);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, tooLong);
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
}

// SDL's disk driver writes what it plays to SDL_DISKAUDIOFILE, so the device's output can be read
// back.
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
  // Each byte becomes the level the converter gives it, so the waves are compared in the same
  // units as played.
  auto levels = [](const Bytes& wave) {
    std::vector<float> v;
    for (std::uint8_t s : wave) v.push_back(platform::PcmRateConverter::Level(s));
    return v;
  };
  // Both files, whole but for their final byte (the mixer plays a wave up to it), in order.
  const std::vector<float> aLevels = levels(a), bLevels = levels(b);
  // a must appear whole but for its last byte. b is then looked for from 2999 past a's start, so
  // it must follow a.
  const auto at = std::search(played.begin(), played.end(), aLevels.begin(), aLevels.end() - 1);
  ASSERT_NE(at, played.end());
  EXPECT_NE(std::search(at + 2999, played.end(), bLevels.begin(), bLevels.end() - 1), played.end());
}

// Starts the tool with `args` and the environment of this process.
pid_t StartWavemix(const std::vector<std::string>& args) {
  // The tool runs directly, without a shell, so the returned pid is the tool's own and kill()
  // reaches it rather than a shell in between.
  std::vector<std::string> all{WAVEMIX_CLI};
  all.insert(all.end(), args.begin(), args.end());
  // argv points into all, which the child inherits across fork. It is built before fork, so the
  // child only opens, dups and execs.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child's output is dropped; the test watches the disk file and the exit status instead.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Polls `done` every 10 ms for up to `limit`.
bool Within(std::chrono::seconds limit, const std::function<bool()>& done) {
  // done is checked before the deadline, so a condition that is already true succeeds at once.
  // Once the deadline passes, the function returns false without checking again.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A play that never ends on its own must stop on SIGTERM or SIGINT. It must do so by exiting with
// 128 plus the signal number (143 = 128 + 15, 130 = 128 + 2), not by being killed.
TEST_F(Cli, PlayRunsUntilInterruptedAndEndsCleanly) {
  const std::string wave = dir_.Write("a.wav", Wav(1, 44100, 8, Ramp(3000, 3)));
  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal, status;
  } cases[] = {
      {"endless loops, SIGTERM", {"--loops", "65535"}, SIGTERM, 143},
      {"endless loops, SIGINT", {"--loops", "65535"}, SIGINT, 130},
      {"held requests, SIGTERM", {"--flags", "8"}, SIGTERM, 143},
      {"held requests, SIGINT", {"--flags", "8"}, SIGINT, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string disk = (dir_.path() / "disk.raw").string();
    // The disk file is removed so the wait below sees only this case's output.
    std::filesystem::remove(disk);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    std::vector<std::string> args{"play", wave};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The child inherits the driver variables at fork; the parent drops them right after so later
    // runs do not get them.
    const pid_t child = StartWavemix(args);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    // fork returns -1 on failure.
    ASSERT_GT(child, 0);
    // Once the device writes, the session is active and the handlers are in place.
    const bool playing = Within(std::chrono::seconds(20), [&] {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(disk, ec);
      return !ec && size > 0;
    });
    EXPECT_TRUE(playing);
    // Nothing would end it on its own: it is still running.
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
    ::kill(child, c.signal);
    // A play that ignored the signal would run on for good.
    const bool ended = Within(std::chrono::seconds(10), [&] { return ::waitpid(child, &status, WNOHANG) == child; });
    // A child that ignored the signal is killed and reaped, so no player is left running into the
    // next case.
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "still playing after the signal";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the program";
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

}  // namespace
}  // namespace wavemix::test
