// Tests of the resource images: ids, sizes and the properties the dialogs rely on.
#include "resources/images.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Alpha(uint32_t argb) {
  return argb >> 24;
}

uint32_t PixelAt(const ImageData& image, int x, int y) {
  return image.argb[size_t(y) * size_t(image.width) + size_t(x)];
}

struct ImageCase {
  WORD id;
  bool icon;
  int width;
  int height;
};

constexpr ImageCase kImageCases[] = {
    {IDB_WIZARD, false, 150, 262},
    {IDB_ADDRESS_FRAME, false, 172, 23},
    {IDB_ABOUT, false, 540, 150},
    {107, true, 32, 32},
    {108, true, 32, 32},
    {109, true, 32, 32},
    {110, true, 32, 32},
    {111, true, 32, 32},
    {112, true, 32, 32},
    {113, true, 32, 32},
    {114, true, 32, 32},
    {115, true, 32, 32},
    {116, true, 32, 32},
    {IDI_MAIL_DEVICE, true, 16, 16},
    {IDI_PROMPT_ERROR, true, 32, 32},
    {IDI_PROMPT_QUESTION, true, 32, 32},
    {IDI_PROMPT_WARNING, true, 32, 32},
    {IDI_PROMPT_INFORMATION, true, 32, 32},
};

TEST(ImagesTest, EveryImageHasItsSizeAndPaintedPixels) {
  for (const ImageCase& c : kImageCases) {
    const ImageData* image = c.icon ? FindIcon(c.id) : FindBitmap(c.id);
    ASSERT_NE(image, nullptr) << c.id;
    EXPECT_EQ(image->width, c.width) << c.id;
    EXPECT_EQ(image->height, c.height) << c.id;
    ASSERT_NE(image->argb, nullptr) << c.id;
    int opaque = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) opaque += Alpha(PixelAt(*image, x, y)) == 0xFF;
    }
    if (c.icon) {
      // Icons are shapes on a transparent ground.
      EXPECT_GT(opaque, c.width * c.height / 4) << c.id;
      EXPECT_EQ(Alpha(PixelAt(*image, 0, 0)), 0u) << c.id;
    } else {
      EXPECT_EQ(opaque, c.width * c.height) << "bitmap " << c.id << " must be opaque";
    }
    EXPECT_EQ(c.icon ? FindIcon(c.id) : FindBitmap(c.id), image) << "stable pointer " << c.id;
  }
}

TEST(ImagesTest, UnknownIdsAndWrongKindsGiveNull) {
  for (WORD id : {0, 99, 101, 104, 106, 117, 32512}) EXPECT_EQ(FindBitmap(id), nullptr) << id;
  for (WORD id : {0, 100, 103, 106, 118, 32517}) EXPECT_EQ(FindIcon(id), nullptr) << id;
}

// What a view paints by resource id comes from the table the monitor installs: the same
// images, nothing for ids that are not the resources' (nor for ids that only alias a WORD),
// and nothing once the table is taken away.
TEST(ImagesTest, InstalledTableAnswersTheResourcesImagesById) {
  SetUiImageTable(nullptr);
  EXPECT_EQ(FindUiIcon(IDI_PROMPT_WARNING), nullptr);
  InstallUiImages();
  for (const ImageCase& c : kImageCases) {
    EXPECT_EQ(FindUiIcon(c.id), c.icon ? FindIcon(c.id) : nullptr) << c.id;
    EXPECT_EQ(FindUiBitmap(c.id), c.icon ? nullptr : FindBitmap(c.id)) << c.id;
  }
  for (int id : {0, -1, 0x10000 + IDB_WIZARD, 0x10000 + IDI_PROMPT_WARNING}) {
    EXPECT_EQ(FindUiBitmap(id), nullptr) << id;
    EXPECT_EQ(FindUiIcon(id), nullptr) << id;
  }
  SetUiImageTable(nullptr);
  EXPECT_EQ(FindUiBitmap(IDB_WIZARD), nullptr);
  EXPECT_EQ(FindUiIcon(IDI_PROMPT_WARNING), nullptr);
}

TEST(ImagesTest, AnimationFramesDifferFromEachOther) {
  for (int a = 0; a < kEarthFrames; ++a) {
    for (int b = a + 1; b < kEarthFrames; ++b) {
      const ImageData* first = FindIcon(WORD(IDI_EARTH_FIRST + a));
      const ImageData* second = FindIcon(WORD(IDI_EARTH_FIRST + b));
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      EXPECT_NE(std::memcmp(first->argb, second->argb, 32 * 32 * sizeof(uint32_t)), 0)
          << "frames " << a << " and " << b;
    }
  }
}

// The About box draws its title and version lines in white from (180, 35) to (520, 120).
TEST(ImagesTest, AboutPictureIsDarkUnderTheWhiteTexts) {
  const ImageData* about = FindBitmap(IDB_ABOUT);
  ASSERT_NE(about, nullptr);
  double brightest = 0;
  for (int y = 35; y < 120; ++y) {
    for (int x = 180; x < 520; ++x) {
      uint32_t p = PixelAt(*about, x, y);
      double luma = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
      if (luma > brightest) brightest = luma;
    }
  }
  EXPECT_LT(brightest, 140.0);
}

// The octet boxes of the broadcast dialog lie on the frame and need a white ground.
TEST(ImagesTest, AddressFrameIsWhiteBehindTheOctetBoxes) {
  const ImageData* frame = FindBitmap(IDB_ADDRESS_FRAME);
  ASSERT_NE(frame, nullptr);
  for (int left : {9, 49, 90, 130}) {
    for (int x = left; x < left + 35; x += 5) {
      EXPECT_EQ(PixelAt(*frame, x, 10), 0xFFFFFFFFu) << x;
    }
  }
}

}  // namespace
