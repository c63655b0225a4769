#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Reads at most `count` bytes of the regular file at `path`; with `whole`, a file
// longer than `count` is refused instead.
std::vector<std::uint8_t> Read(const std::string& path, std::uint64_t count, bool whole) {
  using Reason = FileReadError::Reason;
  // O_NONBLOCK: opening a FIFO for reading otherwise waits for a writer. It has
  // no effect on reading a regular file, which is all that is read here.
  int raw;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) throw FileReadError(Reason::kCannotOpen, std::strerror(errno));
  const FileDescriptor fd(raw);

  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw FileReadError(Reason::kReadFailed, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw FileReadError(Reason::kNotRegular, "not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (whole && size > count) throw FileReadError(Reason::kTooLarge, "larger than " + std::to_string(count) + " bytes");

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, count)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileReadError(Reason::kReadFailed, std::strerror(errno));
    if (n == 0) break;  // the file shrank while it was read: what is there is the file
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> ReadRegularFile(const std::string& path, std::uint64_t maxBytes) {
  return Read(path, maxBytes, true);
}

std::vector<std::uint8_t> ReadRegularFileHead(const std::string& path, std::size_t count) {
  return Read(path, count, false);
}

}  // namespace platform
