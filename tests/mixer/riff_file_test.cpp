// The RIFF reader's bounds: chunk searches stay inside their parent, reads stay
// inside their chunk, and nothing reads past the end of the file, whatever the
// size fields claim. Every case runs on a file and on the same bytes in memory.
#include <gtest/gtest.h>

#include <cstring>

#include "mixer/riff_file.h"
#include "platform/wave_file.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {
namespace {

using wavemix::FourCC;
using wavemix::RiffChunk;
using wavemix::RiffFile;

class Riff : public ::testing::TestWithParam<bool> {
 protected:
  // Opens the bytes from a file or from memory, as the test parameter says.
  void Open(const Bytes& bytes) {
    bytes_ = bytes;
    if (GetParam()) {
      ASSERT_TRUE(file_.Open(dir_.Write("t.riff", bytes_)));
    } else {
      file_.OpenMemory(bytes_.data(), bytes_.size());
    }
  }
  Bytes ReadAll(std::size_t max = 1000) {
    Bytes b(max);
    b.resize(file_.Read(b.data(), b.size()));
    return b;
  }
  TempDir dir_;
  Bytes bytes_;
  RiffFile file_;
};

TEST_P(Riff, FindsTheFormPastOtherChunks) {
  Bytes f = Chunk("JUNK", {1, 2, 3});  // odd size, padded
  for (const Bytes& b : {wavemix::test::Riff("AVI ", {Chunk("x   ", {1})}), wavemix::test::Riff("WAVE", {Chunk("data", {5, 6})})})
    f.insert(f.end(), b.begin(), b.end());
  Open(f);
  RiffChunk riff, data;
  ASSERT_TRUE(file_.DescendRiff(riff, FourCC('W', 'A', 'V', 'E')));
  ASSERT_TRUE(file_.DescendChunk(data, riff, FourCC('d', 'a', 't', 'a')));
  EXPECT_EQ(ReadAll(), (Bytes{5, 6}));
}

TEST_P(Riff, ReadsStopAtTheChunkAndAscendSkipsThePad) {
  Open(wavemix::test::Riff("WAVE", {Chunk("aaaa", {1, 2, 3}), Chunk("bbbb", {4, 5})}));
  RiffChunk riff, a, b;
  ASSERT_TRUE(file_.DescendRiff(riff, FourCC('W', 'A', 'V', 'E')));
  ASSERT_TRUE(file_.DescendChunk(a, riff, FourCC('a', 'a', 'a', 'a')));
  std::uint8_t first;
  ASSERT_EQ(file_.Read(&first, 1), 1u);
  EXPECT_EQ(ReadAll(), (Bytes{2, 3}));  // not the pad byte, not the next header
  ASSERT_TRUE(file_.Ascend(a));
  ASSERT_TRUE(file_.DescendChunk(b, riff, FourCC('b', 'b', 'b', 'b')));
  EXPECT_EQ(ReadAll(), (Bytes{4, 5}));
  // The search runs forward from the current position: a is behind us now.
  ASSERT_TRUE(file_.Ascend(b));
  EXPECT_FALSE(file_.DescendChunk(a, riff, FourCC('a', 'a', 'a', 'a')));
}

TEST_P(Riff, SizeFieldsNeverLeadOutOfBounds) {
  // A chunk claiming more than its parent holds; a second RIFF right behind.
  Bytes f = wavemix::test::Riff("WAVE", {Chunk("big ", {1, 2, 3, 4}, 1000)});
  const Bytes after = wavemix::test::Riff("WAVE", {Chunk("next", {9})});
  f.insert(f.end(), after.begin(), after.end());
  Open(f);
  RiffChunk riff, big, next;
  ASSERT_TRUE(file_.DescendRiff(riff, FourCC('W', 'A', 'V', 'E')));
  ASSERT_TRUE(file_.DescendChunk(big, riff, FourCC('b', 'i', 'g', ' ')));
  EXPECT_EQ(file_.Remaining(), 4u);
  EXPECT_EQ(ReadAll(), (Bytes{1, 2, 3, 4}));
  // Nothing of the following RIFF is found from inside the first.
  ASSERT_TRUE(file_.Ascend(big));
  EXPECT_FALSE(file_.DescendChunk(next, riff, FourCC('n', 'e', 'x', 't')));
  // A RIFF claiming 4 GB is cut at the end of the file.
  Bytes g = wavemix::test::Riff("WAVE", {Chunk("data", {7, 8})}, 0xFFFFFFFF);
  Open(g);
  ASSERT_TRUE(file_.DescendRiff(riff, FourCC('W', 'A', 'V', 'E')));
  EXPECT_EQ(riff.end, g.size());
  RiffChunk data;
  ASSERT_TRUE(file_.DescendChunk(data, riff, FourCC('d', 'a', 't', 'a')));
  EXPECT_EQ(ReadAll(), (Bytes{7, 8}));
  // A truncated header is not a chunk.
  Open(Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'});
  EXPECT_FALSE(file_.DescendRiff(riff, FourCC('W', 'A', 'V', 'E')));
}

TEST_P(Riff, LargeReadsMatchTheBytes) {
  // Bigger than the read buffer, with a small read first so the buffer is in play.
  Bytes payload(200000);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  Open(wavemix::test::Riff("WAVE", {Chunk("data", payload)}));
  RiffChunk riff, data;
  ASSERT_TRUE(file_.DescendRiff(riff, FourCC('W', 'A', 'V', 'E')));
  ASSERT_TRUE(file_.DescendChunk(data, riff, FourCC('d', 'a', 't', 'a')));
  Bytes got(payload.size());
  ASSERT_EQ(file_.Read(got.data(), 3), 3u);
  ASSERT_EQ(file_.Read(got.data() + 3, 70000), 70000u);
  ASSERT_EQ(file_.Read(got.data() + 70003, got.size()), got.size() - 70003);
  EXPECT_EQ(got, payload);
}

// What the WAVE writer makes, the reader takes apart again: the format as given,
// the samples whole, an odd length padded so that the form stays word-aligned.
TEST(WaveWriter, WritesWhatTheReaderReadsBack) {
  for (const Bytes& samples : {Bytes{}, Bytes{1, 2, 3}, Bytes{9, 8, 7, 6}}) {
    SCOPED_TRACE(samples.size());
    const platform::PcmFormat format = platform::PcmFormatOf(2, 22050, 16);
    const Bytes file = platform::EncodeWave(format, samples);
    EXPECT_EQ(file.size(), 44 + samples.size() + samples.size() % 2);
    RiffFile riff;
    riff.OpenMemory(file.data(), file.size());
    RiffChunk form, fmt, data;
    ASSERT_TRUE(riff.DescendRiff(form, FourCC('W', 'A', 'V', 'E')));
    EXPECT_EQ(form.end, file.size());
    ASSERT_TRUE(riff.DescendChunk(fmt, form, FourCC('f', 'm', 't', ' ')));
    platform::PcmFormat read;
    ASSERT_EQ(riff.Read(&read, sizeof read), sizeof read);
    EXPECT_EQ(std::memcmp(&read, &format, sizeof read), 0);
    EXPECT_EQ(read.blockAlign, 4);
    EXPECT_EQ(read.avgBytesPerSec, 88200u);
    ASSERT_TRUE(riff.Ascend(fmt));
    ASSERT_TRUE(riff.DescendChunk(data, form, FourCC('d', 'a', 't', 'a')));
    Bytes back(riff.Remaining());
    riff.Read(back.data(), back.size());
    EXPECT_EQ(back, samples);
  }
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, Riff, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

}  // namespace
}  // namespace wavemix::test
