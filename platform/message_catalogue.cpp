/*
 * Reads a gettext catalogue from bytes. Reader checks every 32-bit read and every string against
 * the buffer's end, and throws CatalogueError naming the catalogue when anything falls outside it.
 * Parse finds the byte order from the magic number, walks the original and translation tables in
 * step, and keeps each entry's singular form under the key gettext uses. Find builds the same key
 * to look an entry up.
 */
#include "platform/message_catalogue.h"

#include "platform/file_read.h"

namespace platform {
namespace {

// Far beyond any catalogue of this game's few hundred lines.
constexpr std::uint64_t kMaxCatalogueBytes = 4u << 20;
constexpr std::uint32_t kMagic = 0x950412DE;

struct Reader {
  std::span<const std::uint8_t> bytes;
  bool swapped = false;
  const std::string& name;

  [[noreturn]] void Bad(const std::string& why) const {
    throw CatalogueError("the message catalogue " + name + " is damaged: " + why);
  }
  // Reads little-endian and swaps the result for a catalogue written in the other byte order.
  std::uint32_t U32(std::uint64_t at) const {
    if (at + 4 > bytes.size()) Bad("it ends too soon");
    const std::uint32_t le = static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                             static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                             static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    return swapped ? __builtin_bswap32(le) : le;
  }
  // The string described at `entry` of a table: its length, then its offset.
  std::string_view String(std::uint64_t entry) const {
    const std::uint64_t length = U32(entry), offset = U32(entry + 4);
    // Offset plus length must be less than the file size, so the view never reaches past the end.
    if (offset > bytes.size() || length >= bytes.size() - offset) Bad("a string lies outside the file");
    return {reinterpret_cast<const char*>(bytes.data() + offset), static_cast<std::size_t>(length)};
  }
};

}  // namespace

MessageCatalogue MessageCatalogue::Parse(std::span<const std::uint8_t> bytes, const std::string& nameForErrors) {
  Reader r{bytes, false, nameForErrors};
  if (bytes.size() < 28) r.Bad("it is too short to be one");
  if (r.U32(0) != kMagic) {
    r.swapped = true;
    if (r.U32(0) != kMagic) throw CatalogueError(nameForErrors + " is not a message catalogue");
  }
  // Only major revision 0 is read; the low 16 bits, the minor revision, are not checked.
  if (r.U32(4) >> 16 != 0) r.Bad("an unknown revision");
  const std::uint64_t count = r.U32(8), originals = r.U32(12), translations = r.U32(16);
  // Each string needs two 8-byte table entries, so a larger count is refused before any table is
  // read.
  if (count > bytes.size() / 16) r.Bad("more strings than the file can hold");
  MessageCatalogue catalogue;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string_view key = r.String(originals + 8 * i);
    const std::string_view value = r.String(translations + 8 * i);
    if (key.empty()) continue;  // the header
    // A plural entry holds its forms one after another; the singular comes first.
    const std::string_view singularKey = key.substr(0, key.find('\0'));
    const std::string_view singular = value.substr(0, value.find('\0'));
    // emplace keeps the first entry for a repeated key, and an empty translation is not stored, so
    // Find reports it as missing.
    if (!singular.empty()) catalogue.messages_.emplace(singularKey, singular);
  }
  return catalogue;
}

MessageCatalogue MessageCatalogue::Load(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadRegularFile(path, kMaxCatalogueBytes);
  } catch (const FileReadError& e) {
    throw CatalogueError("cannot read the message catalogue " + path + ": " + e.what());
  }
  return Parse(bytes, path);
}

const std::string* MessageCatalogue::Find(std::string_view context, std::string_view original) const {
  std::string key;
  if (!context.empty()) {
    key.reserve(context.size() + 1 + original.size());
    // Context and original are joined by the byte 0x04; with no context, the key is the original
    // alone.
    key.append(context).push_back('\x04');
  }
  key.append(original);
  const auto it = messages_.find(key);
  return it == messages_.end() ? nullptr : &it->second;
}

}  // namespace platform
