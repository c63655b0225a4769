// The errors a sequencer gives, the same on the headless and the FluidSynth
// backends: a file that is missing, not a MIDI file or not for the sequencer at
// all, and commands for a device that is not open. Each test program runs these
// on the backends it lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sequencer_backends.h"
#include "test_media.h"

using namespace platform;

namespace {

class SequencerErrorsTest : public ::testing::TestWithParam<SequencerBackend> {
 protected:
  void SetUp() override {
    dir_ = testmedia::MakeTempDir("orvan-seq");
    sequencer_ = GetParam().make();
  }
  void TearDown() override {
    sequencer_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testmedia::WriteFile(dir_ + "/" + name, bytes);
    return dir_ + "/" + name;
  }
  // What opening a valid file gives on this backend.
  std::uint32_t ValidOpen() const { return GetParam().canPlay ? kSeqOk : kSeqNoMidiOutput; }

  std::string dir_;
  std::unique_ptr<Sequencer> sequencer_;
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct OpenCase {
  const char* what;
  const char* name;                       // opened under the test's folder
  std::optional<std::vector<std::uint8_t>> content;  // nothing: the file does not exist
  std::uint32_t code;                     // kSeqOk: the backend's answer for a valid file
};

TEST_P(SequencerErrorsTest, OpenReportsWhatIsWrongWithTheFile) {
  const auto piece = testmedia::Midi(500);
  auto truncated = piece;
  truncated.resize(truncated.size() - 3);
  auto noTrack = piece;
  noTrack[14] = 'X';  // "XTrk"
  const OpenCase cases[] = {
      {"a valid piece", "piece.mid", piece, kSeqOk},
      {"the extension in capitals", "PIECE.MID", piece, kSeqOk},
      {"a missing file", "nosuch.mid", std::nullopt, kSeqFileNotFound},
      {"an empty file", "empty.mid", std::vector<std::uint8_t>{}, kSeqInvalidFile},
      {"text", "text.mid", Bytes("not music at all, just some words"), kSeqInvalidFile},
      {"a wave file named .mid", "wave.mid", testmedia::Wave({1, 2, 3, 4}), kSeqInvalidFile},
      {"a track cut short", "truncated.mid", truncated, kSeqInvalidFile},
      {"a header without its track", "notrack.mid", noTrack, kSeqInvalidFile},
      {"a piece named .wav", "piece.wav", piece, kSeqUnknownDeviceType},
      {"a piece without extension", "piece", piece, kSeqUnknownDeviceType},
      {"an extension after .mid", "piece.mid.bak", piece, kSeqUnknownDeviceType},
      {"a dot only in the folder name", "music.mid/piece", piece, kSeqUnknownDeviceType},
      {"a missing file of another kind", "nosuch.wav", std::nullopt, kSeqUnknownDeviceType},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.content ? Write(c.name, *c.content) : dir_ + "/" + c.name;
    std::uint32_t id = 77;
    const std::uint32_t expected = c.code == kSeqOk ? ValidOpen() : c.code;
    EXPECT_EQ(sequencer_->Open(path, 0, id), expected);
    if (expected != kSeqOk) {
      EXPECT_EQ(id, 0u);
      // A failed open leaves no device behind: the next one is not refused as busy.
      std::uint32_t next = 0;
      EXPECT_EQ(sequencer_->Open(Write("next.mid", piece), 0, next), ValidOpen());
      if (next) {
        EXPECT_EQ(sequencer_->Close(next), kSeqOk);
      }
    } else {
      EXPECT_NE(id, 0u);
      EXPECT_EQ(sequencer_->Close(id), kSeqOk);
    }
  }
  // A FIFO or a folder is no file: refused at once, never waited on.
  ASSERT_EQ(::mkfifo((dir_ + "/fifo.mid").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ + "/folder.mid");
  for (const char* name : {"fifo.mid", "folder.mid"}) {
    SCOPED_TRACE(name);
    std::uint32_t id = 77;
    EXPECT_EQ(sequencer_->Open(dir_ + "/" + name, 0, id), kSeqFileNotFound);
    EXPECT_EQ(id, 0u);
  }
}

TEST_P(SequencerErrorsTest, CommandsNeedAnOpenDevice) {
  for (std::uint32_t id : {0u, 1u, 99u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(sequencer_->Play(id, 0), kSeqInvalidDevice);
    EXPECT_EQ(sequencer_->Stop(id), kSeqInvalidDevice);
    EXPECT_EQ(sequencer_->Close(id), kSeqInvalidDevice);
  }
}

TEST_P(SequencerErrorsTest, OneDeviceAtATimeAndAClosedOneIsGone) {
  if (!GetParam().canPlay) GTEST_SKIP() << "no General MIDI sound font is installed";
  const std::string path = Write("piece.mid", testmedia::Midi(500));
  std::uint32_t first = 0, second = 0;
  ASSERT_EQ(sequencer_->Open(path, 0, first), kSeqOk);
  EXPECT_EQ(sequencer_->Open(path, 0, second), kSeqDeviceBusy);
  EXPECT_EQ(second, 0u);
  EXPECT_EQ(sequencer_->Play(first, 0), kSeqOk);
  EXPECT_EQ(sequencer_->Play(first + 1, 0), kSeqInvalidDevice);
  EXPECT_EQ(sequencer_->Close(first), kSeqOk);
  EXPECT_EQ(sequencer_->Stop(first), kSeqInvalidDevice);
  EXPECT_EQ(sequencer_->Close(first), kSeqInvalidDevice);
  ASSERT_EQ(sequencer_->Open(path, 0, second), kSeqOk);
  EXPECT_NE(second, first);  // identifiers are not reused while the program runs
}

TEST_P(SequencerErrorsTest, EveryErrorHasItsOwnText) {
  const std::uint32_t codes[] = {kSeqOk, kSeqInvalidDevice, kSeqHardware, kSeqUnknownDeviceType,
                                 kSeqFileNotFound, kSeqDeviceBusy, kSeqInvalidFile, kSeqNoMidiOutput};
  std::set<std::string> texts;
  for (std::uint32_t code : codes) {
    const std::string text = sequencer_->ErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));
  EXPECT_EQ(texts.count(sequencer_->ErrorText(12345)), 0u);
  EXPECT_NE(sequencer_->ErrorText(12345).find("12345"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, SequencerErrorsTest, ::testing::ValuesIn(SequencerBackends()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
