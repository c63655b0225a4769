// A compiled gettext message catalogue (a .mo file, as msgfmt writes it), read by
// our own small reader: the desktop and the page read their translations the
// same way, whatever locales the system has generated.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

struct CatalogueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MessageCatalogue {
 public:
  // Throws CatalogueError naming `nameForErrors` for anything that is not a
  // whole catalogue in either byte order.
  static MessageCatalogue Parse(std::span<const std::uint8_t> bytes, const std::string& nameForErrors);
  // Reads a catalogue file (a regular file of at most a few megabytes).
  static MessageCatalogue Load(const std::string& path);

  // The translation of `original` in `context` ("" for none); nothing when the
  // catalogue has none (or an empty one, which gettext treats as missing).
  const std::string* Find(std::string_view context, std::string_view original) const;
  std::size_t Size() const { return messages_.size(); }
  // Every translation, for what must be able to draw them all (the glyph atlas).
  const std::map<std::string, std::string, std::less<>>& Messages() const { return messages_; }

 private:
  // Keyed as gettext keys them: the context, the byte 0x04, the original.
  std::map<std::string, std::string, std::less<>> messages_;
};

}  // namespace platform
