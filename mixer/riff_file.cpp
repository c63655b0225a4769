#include "mixer/riff_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wavemix {
namespace {

constexpr std::uint32_t kRiff = FourCC('R', 'I', 'F', 'F');

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Where the next chunk starts: after the data and the pad byte of an odd size.
std::uint64_t NextChunk(std::uint64_t dataOffset, std::uint32_t size) {
  return dataOffset + size + (size & 1u);
}

}  // namespace

RiffFile::RiffFile() = default;
RiffFile::~RiffFile() { Close(); }

bool RiffFile::Open(const std::string& path) {
  Close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come;
  // with it the open returns at once and fstat below refuses what is not a
  // regular file. A regular file's reads do not look at the flag.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kBufferSize);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  open_ = true;
  pos_ = 0;
  limit_ = size_;
  bufferLength_ = 0;
  return true;
}

void RiffFile::OpenMemory(const void* data, std::size_t size) {
  Close();
  memory_ = static_cast<const std::uint8_t*>(data);
  size_ = size;
  open_ = true;
  pos_ = 0;
  limit_ = size_;
}

void RiffFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  open_ = false;
  size_ = pos_ = limit_ = 0;
  bufferLength_ = 0;
}

bool RiffFile::IsOpen() const { return open_; }

std::size_t RiffFile::SourceRead(std::uint64_t offset, void* dst, std::size_t n) {
  if (offset >= size_) return 0;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  if (memory_) {
    std::memcpy(dst, memory_ + offset, n);
    return n;
  }
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, static_cast<std::uint8_t*>(dst) + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // an error or a file that shrank: deliver what there is
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t RiffFile::ReadAt(std::uint64_t offset, void* dst, std::size_t n) {
  if (memory_) return SourceRead(offset, dst, n);
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t done = 0;
  // What the buffer already holds.
  if (offset >= bufferStart_ && offset < bufferStart_ + bufferLength_) {
    std::size_t at = static_cast<std::size_t>(offset - bufferStart_);
    std::size_t take = std::min(n, bufferLength_ - at);
    std::memcpy(out, buffer_.get() + at, take);
    done = take;
  }
  if (done == n) return done;
  // Large reads go straight to the caller's memory; small ones refill the buffer.
  if (n - done >= kBufferSize) return done + SourceRead(offset + done, out + done, n - done);
  bufferStart_ = offset + done;
  bufferLength_ = SourceRead(bufferStart_, buffer_.get(), kBufferSize);
  std::size_t take = std::min(n - done, bufferLength_);
  std::memcpy(out + done, buffer_.get(), take);
  return done + take;
}

bool RiffFile::ReadHeader(std::uint64_t offset, std::uint64_t bound, bool withForm, RiffChunk& chunk) {
  std::uint8_t header[12];
  std::size_t need = withForm ? 12 : 8;
  if (offset > bound || bound - offset < need) return false;
  if (ReadAt(offset, header, need) != need) return false;
  chunk.id = LittleEndian32(header);
  chunk.size = LittleEndian32(header + 4);
  chunk.formType = withForm ? LittleEndian32(header + 8) : 0;
  chunk.dataOffset = offset + 8;
  chunk.parentEnd = bound;
  chunk.end = std::min<std::uint64_t>(chunk.dataOffset + chunk.size, bound);
  return true;
}

bool RiffFile::DescendRiff(RiffChunk& chunk, std::uint32_t formType) {
  if (!open_) return false;
  std::uint64_t at = pos_;
  RiffChunk found;
  // Each pass moves forward by at least 8 bytes, so the search ends.
  while (ReadHeader(at, limit_, true, found)) {
    if (found.id == kRiff && found.formType == formType) {
      chunk = found;
      pos_ = found.dataOffset + 4;
      limit_ = std::max(found.end, pos_);
      return true;
    }
    at = NextChunk(found.dataOffset, found.size);
  }
  return false;
}

bool RiffFile::DescendChunk(RiffChunk& chunk, const RiffChunk& parent, std::uint32_t id) {
  if (!open_) return false;
  std::uint64_t at = pos_;
  if (at < parent.dataOffset || at >= parent.end) return false;
  RiffChunk found;
  while (ReadHeader(at, parent.end, false, found)) {
    if (found.id == id) {
      chunk = found;
      pos_ = found.dataOffset;
      limit_ = found.end;
      return true;
    }
    at = NextChunk(found.dataOffset, found.size);
  }
  return false;
}

bool RiffFile::Ascend(const RiffChunk& chunk) {
  if (!open_) return false;
  pos_ = std::min(NextChunk(chunk.dataOffset, chunk.size), chunk.parentEnd);
  limit_ = chunk.parentEnd;
  return true;
}

std::size_t RiffFile::Read(void* dst, std::size_t n) {
  if (!open_) return 0;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, Remaining()));
  std::size_t got = ReadAt(pos_, dst, n);
  pos_ += got;
  return got;
}

}  // namespace wavemix
