// Reading data files whole: only regular files, never waiting on a FIFO, never
// past the caller's limit, and a reason for every refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/file_read.h"

using platform::FileReadError;
using platform::ReadRegularFile;
using platform::ReadRegularFileHead;
using Reason = FileReadError::Reason;

namespace {

// Builds a fresh directory per test holding one of each kind of path that the reader must accept
// or refuse.
class FileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs from sharing or deleting each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("file_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "ten.bin", std::ios::binary) << "0123456789";
    // Opening the stream alone creates a zero-byte file.
    std::ofstream(dir_ / "empty.bin", std::ios::binary);
    // Without the FIFO the not-regular cases cannot be tested, so a failure here stops the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir_ / "folder");
    std::ofstream(dir_ / "locked.bin", std::ios::binary) << "secret";
    // No permission bits at all, so opening it fails for any user but root.
    std::filesystem::permissions(dir_ / "locked.bin", std::filesystem::perms::none);
  }
  void TearDown() override {
    // Owner permissions come back before the whole tree is removed.
    std::filesystem::permissions(dir_ / "locked.bin", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

struct ReadCase {
  const char* what;
  const char* name;
  std::uint64_t limit;
  // Set for a read that must succeed; left empty when the read must throw, and then reason and
  // text give what the error must carry.
  std::optional<std::string> content;  // nothing: refused with `reason`
  Reason reason = Reason::kCannotOpen;
  const char* text = "";
};

TEST_F(FileReadTest, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse) {
  const ReadCase cases[] = {
      {"a file", "ten.bin", 100, "0123456789"},
      {"a file exactly at the limit", "ten.bin", 10, "0123456789"},
      {"an empty file", "empty.bin", 0, ""},
      {"a file one byte past the limit", "ten.bin", 9, std::nullopt, Reason::kTooLarge, "larger than 9 bytes"},
      {"a FIFO, which must not be waited on", "fifo", 100, std::nullopt, Reason::kNotRegular, "not a regular file"},
      {"a folder", "folder", 100, std::nullopt, Reason::kNotRegular, "not a regular file"},
      {"a missing file", "none.bin", 100, std::nullopt, Reason::kCannotOpen, "No such file or directory"},
      {"a file nobody may read", "locked.bin", 100, std::nullopt, Reason::kCannotOpen, "Permission denied"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Root bypasses the permission bits, so the locked case would read and wrongly fail.
    if (std::string(c.name) == "locked.bin" && ::geteuid() == 0) continue;  // root reads anything
    try {
      const auto bytes = ReadRegularFile(Path(c.name), c.limit);
      // A successful read of a case that should have been refused fails here with the size read.
      ASSERT_TRUE(c.content) << "read " << bytes.size() << " bytes";
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *c.content);
    } catch (const FileReadError& e) {
      ASSERT_FALSE(c.content) << e.what();
      EXPECT_EQ(e.reason, c.reason);
      // The whole message is compared, so the text must match exactly, not just contain the
      // expected words.
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// A head of 4 gives the first four bytes; asking for more than the file holds gives the whole file
// rather than an error, but non-regular and missing paths are still refused.
TEST_F(FileReadTest, AHeadIsTheFirstBytesOfAFileOfAnySize) {
  const auto head = ReadRegularFileHead(Path("ten.bin"), 4);
  EXPECT_EQ(std::string(head.begin(), head.end()), "0123");
  EXPECT_EQ(ReadRegularFileHead(Path("ten.bin"), 64).size(), 10u);
  for (const char* refused : {"fifo", "folder", "none.bin"}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(ReadRegularFileHead(Path(refused), 4), FileReadError);
  }
}

}  // namespace
