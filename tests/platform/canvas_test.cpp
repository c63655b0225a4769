// Drawing, pixel for pixel, on small bitmaps; BMP decoding of every depth.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "test_media.h"
#include "platform/bmp_file.h"
#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/widgets.h"

using namespace platform;

namespace {

// The bitmap as rows of characters: '#' for `ink`, '.' for anything else.
std::vector<std::string> Picture(const Bitmap& b, Color ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) row += b.Pixel(x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A source whose row y is filled with the colour y.
Bitmap RowNumbers(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) b.Fill({0, y, w, y + 1}, static_cast<Color>(y));
  return b;
}

std::vector<Color> Column(const Bitmap& b, int x) {
  std::vector<Color> c;
  for (int y = 0; y < b.Height(); ++y) c.push_back(b.Pixel(x, y));
  return c;
}

// A BMP of the given depth, with a palette for the low depths.
std::vector<std::uint8_t> MakeBmp(int bpp, int w, int h, bool topDown, const std::function<std::uint32_t(int, int)>& px,
                                  const std::vector<Color>& palette) {
  const std::uint32_t stride = ((static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(bpp) + 31) / 32) * 4;
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size()) * 4;
  const std::uint32_t offset = 54 + paletteBytes;
  std::vector<std::uint8_t> v(offset + stride * static_cast<std::uint32_t>(h), 0);
  auto put32 = [&](std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = (x >> (8 * i)) & 0xFF;
  };
  v[0] = 'B';
  v[1] = 'M';
  put32(2, static_cast<std::uint32_t>(v.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(topDown ? -h : h));
  v[26] = 1;
  v[28] = static_cast<std::uint8_t>(bpp);
  put32(46, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) put32(54 + 4 * i, palette[i]);
  for (int y = 0; y < h; ++y) {
    const std::size_t row = offset + stride * static_cast<std::size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t value = px(x, y);
      if (bpp < 8) {
        const int bit = x * bpp;
        v[row + static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(value << (8 - bpp - bit % 8));
      } else {
        for (int i = 0; i < bpp / 8; ++i)
          v[row + static_cast<std::size_t>(x * bpp / 8 + i)] = (value >> (8 * i)) & 0xFF;
      }
    }
  }
  return v;
}

}  // namespace

TEST(StretchCopy, RepeatsRowsMirrorsAndSkipsEmptyBands) {
  const Bitmap source = RowNumbers(1, 8);
  struct Case {
    const char* what;
    Rect src;
    std::vector<Color> expected;  // the 4-row destination afterwards (it starts at 99)
  };
  const Case cases[] = {
      {"same size", {0, 2, 1, 6}, {2, 3, 4, 5}},
      {"two rows doubled", {0, 3, 1, 5}, {3, 3, 4, 4}},
      {"mirrored: bottom above top", {0, 6, 1, 2}, {5, 4, 3, 2}},
      {"mirrored two rows", {0, 5, 1, 3}, {4, 4, 3, 3}},
      {"whole source mirrored", {0, 8, 1, 0}, {7, 5, 3, 1}},
      {"empty band copies nothing", {0, 4, 1, 4}, {99, 99, 99, 99}},
  };
  for (const Case& c : cases) {
    Bitmap dest(1, 4, 99);
    StretchCopy(source, c.src, dest, {0, 0, 1, 4});
    EXPECT_EQ(Column(dest, 0), c.expected) << c.what;
  }
}

// Rows and columns together: an enlarged picture repeats both, and a destination
// pixel whose source lies outside the picture, or that lies outside its own
// bitmap, keeps what it had, in every repeated row.
TEST(StretchCopy, EnlargesInBothDirectionsAndLeavesWhatItCannotReach) {
  Bitmap source(3, 2);
  const Color picture[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) source.SetPixel(x, y, picture[y][x]);
  struct Case {
    const char* what;
    Rect src, dst;
    std::vector<std::vector<Color>> expected;  // the 4 x 4 destination; it starts as 100 + 10 y + x
  };
  const Case cases[] = {
      {"doubled", {0, 0, 2, 2}, {0, 0, 4, 4},
       {{1, 1, 2, 2}, {1, 1, 2, 2}, {4, 4, 5, 5}, {4, 4, 5, 5}}},
      {"source beyond the right edge", {2, 0, 4, 1}, {0, 0, 4, 2},
       {{3, 3, 102, 103}, {3, 3, 112, 113}, {120, 121, 122, 123}, {130, 131, 132, 133}}},
      {"destination over the top left corner", {0, 0, 2, 2}, {-1, -1, 3, 3},
       {{1, 2, 2, 103}, {4, 5, 5, 113}, {4, 5, 5, 123}, {130, 131, 132, 133}}},
      {"mirrored both ways", {3, 2, 1, 0}, {0, 0, 4, 4},
       {{6, 6, 5, 5}, {6, 6, 5, 5}, {3, 3, 2, 2}, {3, 3, 2, 2}}},
  };
  for (const Case& c : cases) {
    Bitmap dest(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) dest.SetPixel(x, y, static_cast<Color>(100 + 10 * y + x));
    StretchCopy(source, c.src, dest, c.dst);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(std::vector<Color>(dest.Row(y), dest.Row(y) + 4), c.expected[static_cast<std::size_t>(y)])
          << c.what << ", row " << y;
  }
}

TEST(Shapes, RectangleExcludesRightAndBottomEdges) {
  Bitmap b(6, 5, kWhite);
  DrawRectangle(b, {1, 1, 5, 4}, 0x00FF00, kBlack);
  EXPECT_EQ(Picture(b, kBlack), (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));
  EXPECT_EQ(b.Pixel(2, 2), 0x00FF00u);
  // Shapes reaching outside the bitmap are clipped, never written out of bounds.
  Bitmap small(3, 3, kWhite);
  DrawRectangle(small, {-10, -10, 10, 10}, 0x123456, kBlack);
  EXPECT_EQ(small.Pixel(1, 1), 0x123456u);
}

TEST(Shapes, EllipseFillsItsBoxWithAOnePixelOutline) {
  Bitmap b(9, 7, kWhite);
  DrawEllipse(b, {0, 0, 9, 7}, 0xFF0000, kBlack);
  // Symmetric, touching all four sides of the box but not its corners.
  const std::vector<std::string> expected{
      "..#####..",
      ".#.....#.",
      "#.......#",
      "#.......#",
      "#.......#",
      ".#.....#.",
      "..#####..",
  };
  EXPECT_EQ(Picture(b, kBlack), expected);
  EXPECT_EQ(b.Pixel(4, 3), 0xFF0000u);
  EXPECT_EQ(b.Pixel(0, 0), kWhite);
  // A huge circle around a small picture covers every pixel with the fill.
  Bitmap pic(15, 10, kBlack);
  DrawEllipse(pic, {7 - 100, 5 - 100, 7 + 100, 5 + 100}, kWhite, kWhite);
  EXPECT_EQ(Picture(pic, kWhite), std::vector<std::string>(10, std::string(15, '#')));
}

TEST(Bmp, DecodesEveryDepthBottomUpAndTopDown) {
  const std::vector<Color> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // The expected colour at (x, y) of a 5 x 3 test image: palette index (x + y) % 4.
  auto expected = [&](int x, int y) { return palette[static_cast<std::size_t>((x + y) % 4)]; };
  for (int bpp : {1, 4, 8, 24, 32}) {
    for (bool topDown : {false, true}) {
      const int colours = bpp == 1 ? 2 : 4;
      auto index = [&](int x, int y) { return static_cast<std::uint32_t>((x + y) % colours); };
      auto pixel = [&](int x, int y) -> std::uint32_t {
        return bpp <= 8 ? index(x, y) : expected(x, y) & 0xFFFFFF;
      };
      const auto bytes =
          MakeBmp(bpp, 5, 3, topDown, pixel,
                  bpp <= 8 ? std::vector<Color>(palette.begin(), palette.begin() + colours) : std::vector<Color>{});
      const Bitmap b = DecodeBmp(bytes, "test.bmp");
      ASSERT_EQ(b.Width(), 5);
      ASSERT_EQ(b.Height(), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
          EXPECT_EQ(b.Pixel(x, y), bpp == 1 ? palette[index(x, y)] : expected(x, y))
              << bpp << " bits, top-down " << topDown << " at " << x << "," << y;
    }
  }
}

TEST(Bmp, BadFilesFailWithTheFileName) {
  const auto good = MakeBmp(24, 4, 4, false, [](int, int) { return 0x123456u; }, {});
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 10);
  std::vector<std::uint8_t> notBmp(good);
  notBmp[0] = 'X';
  std::vector<std::uint8_t> depth16(good);
  depth16[28] = 16;
  std::vector<std::uint8_t> rle(good);
  rle[30] = 1;
  std::vector<std::uint8_t> hugeWidth(good);
  hugeWidth[21] = 0x7F;
  for (const auto& bytes : {truncated, notBmp, depth16, rle, hugeWidth, std::vector<std::uint8_t>{'B', 'M'}}) {
    try {
      DecodeBmp(bytes, "cg/broken.bmp");
      ADD_FAILURE() << "decoded a broken file";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("cg/broken.bmp"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(LoadBmp("/nonexistent/cg/none.bmp"), std::runtime_error);
}

// A 1-bit picture declares many pixels in few bytes: the size is refused from
// the header, before a pixel is allocated.
TEST(Bmp, PicturesPastThePixelLimitAreRefusedFromTheirHeader) {
  struct Case {
    int width, height;
    bool decodes;
  };
  for (const Case c : {Case{16384, 1024, true}, Case{16384, 1025, false}, Case{4097, 4096, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const auto bytes = MakeBmp(1, c.width, c.height, false, [](int, int) { return 1u; }, {kBlack, kWhite});
    if (c.decodes) {
      const Bitmap b = DecodeBmp(bytes, "cg/big.bmp");
      EXPECT_EQ(static_cast<std::int64_t>(b.Width()) * b.Height(), kMaxPicturePixels);
      EXPECT_EQ(b.Pixel(c.width - 1, c.height - 1), kWhite);
    } else {
      try {
        DecodeBmp(bytes, "cg/big.bmp");
        ADD_FAILURE() << "decoded a picture past the limit";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot load picture cg/big.bmp: too large (" + std::to_string(c.width) +
                                             " x " + std::to_string(c.height) + " pixels, more than 16777216)");
      }
    }
  }
}

// A FIFO or a folder where a picture should be is refused at once, by name.
TEST(Bmp, OnlyRegularFilesAreLoaded) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bmp_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder.bmp");
  ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
  for (const char* name : {"fifo.bmp", "folder.bmp"}) {
    const std::string path = (dir / name).string();
    try {
      LoadBmp(path);
      ADD_FAILURE() << "loaded " << name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open picture " + path + ": not a regular file");
    }
  }
  std::filesystem::remove_all(dir);
}

using PictureControl = HeadlessTest;

TEST_F(PictureControl, TextSitsOnTheFillColourAndEveryLoadRestartsTheFreshStyle) {
  TopLevelWindow form("Form1", TopLevelWindow::Kind::kForm, "t", 300, 200);
  ImageControl image(form, "cg", {0, 0, 300, 200}, true);
  // Drawing before any load draws on a blank picture of the control's size.
  image.Style() = {"ＭＳ ゴシック", 8, kWhite, kBlack, kBlack};
  image.TextOut(2, 3, "年A");
  ASSERT_EQ(image.Picture().Width(), 300);
  // The headless face is 11 px high for 8 points; "年" is 11 px wide and "A" 6.
  const Rect cell{2, 3, 2 + 11 + 6, 3 + 11};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 25; ++x) {
      const Color c = image.Picture().Pixel(x, y);
      if (!cell.Contains(x, y)) EXPECT_EQ(c, kWhite) << x << "," << y;
      else EXPECT_TRUE(c == kBlack || c == kWhite) << x << "," << y;
    }
  EXPECT_EQ(image.Picture().Pixel(cell.left, cell.top), kBlack);  // the opaque background

  const std::string dir = testmedia::MakeTempDir("orvan-style");
  testmedia::WriteFile(dir + "/p.bmp", testmedia::Bmp24(Bitmap(150, 100, 0x336699)));
  image.LoadPicture(dir + "/p.bmp");
  const DrawStyle fresh = image.Style();
  EXPECT_EQ(fresh.fontName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(fresh.fontPoints, 9);
  EXPECT_EQ(fresh.fontColor, kBlack);
  EXPECT_EQ(fresh.fillColor, kWhite);
  EXPECT_EQ(fresh.outlineColor, kBlack);
  EXPECT_EQ(image.Picture().Width(), 150);
  // A failed load keeps the picture and its style.
  image.Style().fillColor = 0x112233;
  EXPECT_THROW(image.LoadPicture(dir + "/missing.bmp"), std::runtime_error);
  EXPECT_EQ(image.Style().fillColor, 0x112233u);
  EXPECT_EQ(image.Picture().Pixel(0, 0), 0x336699u);
}
