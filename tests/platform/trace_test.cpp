// The trace writes every text as a JSON string: escaped where JSON asks, and
// valid UTF-8 always, whatever bytes the text came with (a folder's name).
#include <gtest/gtest.h>

#include <string>

#include "platform/trace.h"

TEST(TraceQuote, WritesAnyBytesAsAValidJsonString) {
  struct Case {
    const char* what;
    std::string text, quoted;
  };
  const Case cases[] = {
      {"plain", "cg/title.bmp", "\"cg/title.bmp\""},
      {"Japanese passes as it is", "かつて・・・", "\"かつて・・・\""},
      {"quotes, backslashes and controls", "a\"b\\c\r\n\t\x01", "\"a\\\"b\\\\c\\r\\n\\t\\u0001\""},
      {"a byte that is no UTF-8", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"a lone continuation byte", "\x80", "\"\xEF\xBF\xBD\""},
      {"a character cut short", "x\xE3\x81", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"four bytes, whole", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::trace::Quote(c.text), c.quoted);
  }
}
