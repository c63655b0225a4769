// WaveMixOpenWave: each refusal from a tiny file, in the order the checks run,
// and the record a successful load produces.
#include <gtest/gtest.h>

#include <cstring>

#include "mixer/wavemix_internal.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

using Loader = MixerTest;

// Turns one load into a string: the message of the EWaveMixError that WaveMixOpenWave throws, or
// "(loaded)" when it returns.
std::string LoadError(HMixSession session, const std::string& path) {
  try {
    // The wave is freed as soon as it opens, so a case that loads leaves nothing behind; when the
    // open throws, the free is never reached.
    WaveMixFreeWave(session, WaveMixOpenWave(session, path.c_str()));
  } catch (const EWaveMixError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST_F(Loader, RefusesBrokenFilesWithTheirOwnMessage) {
  Init();
  const Bytes fmt = Chunk("fmt ", FmtData(1, 1, 11025, 8));
  const Bytes data = Chunk("data", {1, 2, 3});
  Bytes shortFmt = FmtData(1, 1, 11025, 8);
  shortFmt.resize(14);  // the old WAVEFORMAT without its bits per sample
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"plain text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "This is not a WAVE file"},
      {"empty file", Bytes{}, "This is not a WAVE file"},
      {"RIFF of another form", Riff("AVI ", {fmt, data}), "This is not a WAVE file"},
      {"no format chunk", Riff("WAVE", {data}), "WAVE file is corrupted"},
      {"RIFF claiming no room for chunks", Riff("WAVE", {fmt, data}, 0), "WAVE file is corrupted"},
      {"format chunk of 14 bytes", Riff("WAVE", {Chunk("fmt ", shortFmt), data}), "Failed to read format chunk"},
      {"format chunk claiming more than the file", Riff("WAVE", {Chunk("fmt ", {1, 0, 1, 0}, 16)}), "Failed to read format chunk"},
      {"compressed samples", Riff("WAVE", {Chunk("fmt ", FmtData(2, 1, 11025, 4)), data}), "The file is not a PCM file"},
      {"data before format", Riff("WAVE", {data, fmt}), "WAVE file has no data chunk"},
      {"no data chunk", Riff("WAVE", {fmt}), "WAVE file has no data chunk"},
      {"data chunk beyond the RIFF's end", [&] {
         // The RIFF is built around the format chunk alone and the data chunk is appended after
         // it, so the data lies past the size the RIFF header claims.
         Bytes f = Riff("WAVE", {fmt}), d = data;
         f.insert(f.end(), d.begin(), d.end());
         return f;
       }(), "WAVE file has no data chunk"},
      {"empty data chunk", Riff("WAVE", {fmt, Chunk("data", {})}), "The data chunk has no data"},
      {"data chunk claiming more than the file", Riff("WAVE", {fmt, Chunk("data", {1, 2, 3}, 100)}), "Failed to read data chunk"},
      {"data chunk claiming 4 GB", Riff("WAVE", {fmt, Chunk("data", {1, 2, 3}, 0xFFFFFFFF)}), "Failed to read data chunk"},
      {"24-bit samples", Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, 11025, 24)), data}), "File format not supported"},
      // Settled from the header: a short chunk is still the first thing said.
      {"24-bit samples, the data chunk cut short",
       Riff("WAVE", {Chunk("fmt ", FmtData(1, 1, 11025, 24)), Chunk("data", {1, 2, 3}, 300000000)}),
       "Failed to read data chunk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes to the same name, so each Write replaces the file the case before it left.
    EXPECT_EQ(LoadError(session_, files_.Write("broken.wav", c.file)), c.message);
  }
}

// Chunks of other ids before, between and after the needed ones are stepped over; the second file
// also puts a chunk ahead of the RIFF header itself.
TEST_F(Loader, FindsChunksPastOthersAndLongFormats) {
  Init();
  Bytes longFmt = FmtData(1, 1, 11025, 8);
  // With cbSize the format chunk is 18 bytes, two more than the 16 that FmtData gives.
  longFmt.insert(longFmt.end(), {0, 0});  // WAVEFORMATEX's cbSize
  const Bytes file = Riff("WAVE", {Chunk("JUNK", {9, 9, 9}), Chunk("fmt ", longFmt), Chunk("LIST", {7}),
                                   Chunk("data", {10, 20, 30})});
  Bytes withLeadingChunk = Chunk("junk", {1, 2, 3, 4, 5});
  withLeadingChunk.insert(withLeadingChunk.end(), file.begin(), file.end());
  for (const Bytes& f : {file, withLeadingChunk}) {
    MixWave* w = Load(f);
    // Whatever comes before it, the header holds only the data chunk's three bytes.
    EXPECT_EQ(Bytes(w->header.data, w->header.data + w->header.length), (Bytes{10, 20, 30}));
  }
}

TEST_F(Loader, FillsTheRecordFromTheFile) {
  Init();
  // Sixteen bytes of 16-bit stereo are four frames of four bytes each.
  MixWave* w = Load(Wav(2, 22050, 16, Bytes(16, 0)), "stereo.wav");
  EXPECT_EQ(w->format.channels, 2);  // the file's format, not the converted one
  EXPECT_EQ(w->format.samplesPerSec, 22050u);
  EXPECT_EQ(w->format.bitsPerSample, 16);
  // 22050 frames a second times 2 channels times 2 bytes a sample.
  EXPECT_EQ(w->format.avgBytesPerSec, 22050u * 4);
  // The length counts the converted data, not the file's 16 bytes: the four frames at 22050 become
  // two one-byte samples.
  EXPECT_EQ(w->header.length, 2u);
  EXPECT_EQ(w->header.flags.load(), 0u);
  EXPECT_EQ(w->header.user, 0u);
  // A full path keeps only its first 15 characters.
  const std::string path = files_.path().string() + "/stereo.wav";
  EXPECT_EQ(std::string(w->name), path.substr(0, 15));
}

TEST_F(Loader, ShortNamesAreKeptWhole) {
  Init();
  const std::string dir = files_.path().string();
  files_.Write("s.wav", Wav(1, 11025, 8, {1}));
  // The open gets a bare relative name, so the working directory is moved to the file's directory
  // for the call and put back right after.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  MixWave* w = WaveMixOpenWave(session_, "s.wav");
  std::filesystem::current_path(previous);
  // Kept with the fixture's other waves so that it is freed with them.
  waves_.push_back(w);
  EXPECT_STREQ(w->name, "s.wav");
}

TEST_F(Loader, NamesAMissingFile) {
  Init();
  const std::string path = files_.path().string() + "/nowhere.wav";
  // The message carries the path exactly as it was given.
  EXPECT_EQ(LoadError(session_, path), "Failed to open wave file " + path);
  // A directory fails to open in the same way, with its own path in the message.
  EXPECT_EQ(LoadError(session_, files_.path().string()), "Failed to open wave file " + files_.path().string());
}

TEST_F(Loader, OpensOnlyRegularFilesAndNeverWaits) {
  Init();
  for (NotARegularFile kind : kNotARegularFile) {
    SCOPED_TRACE(Describe(kind));
    if (kind == NotARegularFile::kUnreadable && !PermissionsApply()) continue;  // root reads it anyway
    // Each kind's number goes into the file name, so every kind gets a path of its own.
    const std::string path = (files_.path() / ("odd" + std::to_string(static_cast<int>(kind)) + ".wav")).string();
    Make(kind, path, Wav(1, 11025, 8, {1, 2, 3}));
    std::string error;
    // RunsWithoutAWriter must see the load come back, and the error is read only after that.
    EXPECT_TRUE(RunsWithoutAWriter(path, [&] { error = LoadError(session_, path); }));
    EXPECT_EQ(error, "Failed to open wave file " + path);
  }
}

TEST_F(Loader, AsksTheDeviceAboutTheFormatFirst) {
  // The device is set to refuse 11025 samples a second before Init, so the session opens on a
  // device that refuses it.
  platform::VirtualWaveOut::DeviceConfig refusing;
  refusing.refusedRates = {11025};
  UseDevices({refusing});
  Init();
  // Even a file that does not exist gets the device's refusal.
  EXPECT_EQ(LoadError(session_, "/nonexistent/file.wav"), "The waveform device can\xC2\xB4t play this format");
}

TEST_F(Loader, RefusesAClosedSession) {
  Init();
  const std::string path = files_.Write("ok.wav", Wav(1, 11025, 8, {1}));
  // After the close, the old handle is stale; it and a null handle both get the same refusal.
  WaveMixCloseSession(session_);
  EXPECT_EQ(LoadError(session_, path), "Invalid Session handle");
  EXPECT_EQ(LoadError(nullptr, path), "Invalid Session handle");
}

}  // namespace
}  // namespace wavemix::test
