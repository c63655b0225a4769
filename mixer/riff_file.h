// Buffered reading of RIFF files (WAVE and friends): find a form, find a chunk
// inside a parent, read its bytes, step out of it again.
//
// Size fields are never trusted: a chunk ends where its header says, or where its
// parent or the file ends, whichever comes first, and no call reads beyond that.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace wavemix {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

struct RiffChunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;      // as its header claims
  std::uint32_t formType = 0;  // RIFF chunks only
  std::uint64_t dataOffset = 0;  // first byte after the 8-byte header (a RIFF form type sits there)
  std::uint64_t end = 0;         // end of the readable data: header's claim cut to parent and file
  std::uint64_t parentEnd = 0;   // end of what it was found in
};

class RiffFile {
 public:
  RiffFile();
  ~RiffFile();
  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;

  // Opens a regular file for reading without ever blocking. False if it cannot be
  // opened or is anything else (a directory, a FIFO, a device).
  bool Open(const std::string& path);
  // Reads from `size` bytes of memory that the caller keeps alive until Close.
  void OpenMemory(const void* data, std::size_t size);
  void Close();
  bool IsOpen() const;

  // From the current position, finds the first RIFF chunk of form `formType`,
  // passing over any other top-level chunk. Leaves the position after the form type.
  bool DescendRiff(RiffChunk& chunk, std::uint32_t formType);
  // From the current position to the end of `parent`, finds the first chunk `id`.
  // Leaves the position at the start of its data.
  bool DescendChunk(RiffChunk& chunk, const RiffChunk& parent, std::uint32_t id);
  // Skips the rest of `chunk` and its pad byte; the chunk's parent is readable again.
  bool Ascend(const RiffChunk& chunk);

  // Reads up to `n` bytes from the current position, stopping at the end of the
  // chunk last descended into (or of the file). Returns the number read.
  std::size_t Read(void* dst, std::size_t n);
  // How many bytes Read could still deliver.
  std::uint64_t Remaining() const { return limit_ > pos_ ? limit_ - pos_ : 0; }

 private:
  // Reads from the source at an absolute offset, through the buffer for small reads.
  std::size_t ReadAt(std::uint64_t offset, void* dst, std::size_t n);
  std::size_t SourceRead(std::uint64_t offset, void* dst, std::size_t n);
  // Reads a chunk header (and the form type when `withForm`) at `offset`, below `bound`.
  bool ReadHeader(std::uint64_t offset, std::uint64_t bound, bool withForm, RiffChunk& chunk);

  static constexpr std::size_t kBufferSize = 64 * 1024;

  int fd_ = -1;
  const std::uint8_t* memory_ = nullptr;
  bool open_ = false;
  std::uint64_t size_ = 0;   // of the file
  std::uint64_t pos_ = 0;    // current position
  std::uint64_t limit_ = 0;  // Read stops here
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
};

}  // namespace wavemix
