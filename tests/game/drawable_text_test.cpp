// What the game says it can draw is what it draws: a whole playthrough, with the
// credits, draws no face and no character beyond DrawableFaces() and DrawableText(),
// and every face listed is used.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "game/drawable_text.h"
#include "game_fixture.h"
#include "platform/block_fonts.h"

namespace {

using FaceKey = std::tuple<std::string, int, bool>;

// The block glyphs, noting every face asked for and every character drawn in it.
class RecordingFonts final : public platform::FontEngine {
 public:
  std::shared_ptr<platform::FontFace> Face(const std::string& name, int pixelHeight, bool bold) override {
    const FaceKey key{name, pixelHeight, bold};
    faces.insert(key);
    return std::make_shared<Recording>(inner_.Face(name, pixelHeight, bold), key, drawn);
  }
  std::set<FaceKey> faces;
  std::set<std::pair<FaceKey, char32_t>> drawn;

 private:
  class Recording final : public platform::FontFace {
   public:
    Recording(std::shared_ptr<platform::FontFace> inner, FaceKey key, std::set<std::pair<FaceKey, char32_t>>& drawn)
        : inner_(std::move(inner)), key_(std::move(key)), drawn_(drawn) {}
    int CellHeight() const override { return inner_->CellHeight(); }
    int Ascent() const override { return inner_->Ascent(); }
    int Measure(std::u32string_view text) override { return inner_->Measure(text); }
    void Draw(platform::Bitmap& target, int x, int y, std::u32string_view text, platform::Color color) override {
      for (char32_t c : text) drawn_.emplace(key_, c);
      inner_->Draw(target, x, y, text, color);
    }

   private:
    std::shared_ptr<platform::FontFace> inner_;
    FaceKey key_;
    std::set<std::pair<FaceKey, char32_t>>& drawn_;
  };
  platform::BlockFonts inner_;
};

class DrawnText : public GameTest {
 protected:
  platform::HeadlessOptions Options() override {
    platform::HeadlessOptions options;
    options.fonts = fonts_;
    return options;
  }
  std::shared_ptr<RecordingFonts> fonts_ = std::make_shared<RecordingFonts>();
};

}  // namespace

TEST_F(DrawnText, AWholePlaythroughDrawsOnlyTheFacesAndCharactersListed) {
  Play("click BitBtn3\nwait 300\nok");
  PlayToTheEnd();
  ASSERT_FALSE(Form().start_b.Enabled()) << "the story did not reach its end";

  std::set<FaceKey> listed;
  for (const platform::FontSpec& f : DrawableFaces()) listed.emplace(f.name, f.pixelHeight, f.bold);
  EXPECT_EQ(listed.size(), DrawableFaces().size()) << "a face is listed twice";
  EXPECT_EQ(fonts_->faces, listed);

  const std::u32string chars = DrawableText();
  std::string missing;
  for (const auto& [face, c] : fonts_->drawn)
    if (!std::binary_search(chars.begin(), chars.end(), c))
      missing += std::get<0>(face) + " " + std::to_string(std::get<1>(face)) + " px: character " +
                 std::to_string(static_cast<std::uint32_t>(c)) + "\n";
  EXPECT_EQ(missing, "");
}

// Error texts are English and may say anything: an error box must never go blank.
TEST(DrawableText, HoldsPrintableAsciiForErrorTextsAndNoControlCharacters) {
  const std::u32string chars = DrawableText();
  ASSERT_TRUE(std::is_sorted(chars.begin(), chars.end()));
  for (char32_t c = 0x20; c <= 0x7E; ++c)
    EXPECT_TRUE(std::binary_search(chars.begin(), chars.end(), c)) << static_cast<std::uint32_t>(c);
  EXPECT_GE(chars.front(), 0x20u);
}
