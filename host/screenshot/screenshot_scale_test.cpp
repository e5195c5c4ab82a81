// Screenshots follow the view's real scale: harbrane screenshot run at a scale factor and at a
// font DPI saves the whole dialog at that many device pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Where the lowest rows of a picture of the retry prompt end on the right, as a share of
// its width: those rows (28 logical pixels above its bottom border) hold only the buttons,
// whose right edge lies at the same share of the width at every scale.
double ButtonsRightEdge(const QImage& image, double scale) {
  int border = int(std::ceil(2 * scale));
  int rows = int(28 * scale);
  QRgb background = image.pixel(image.width() / 2, image.height() - 1 - border);
  auto differs = [&](QRgb pixel) {
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
               std::abs(qBlue(pixel) - qBlue(background)) >
           48;
  };
  for (int x = image.width() - 1 - border; x > border; --x) {
    for (int y = image.height() - border - rows; y < image.height() - border; ++y) {
      if (differs(image.pixel(x, y))) return double(x + 1) / image.width();
    }
  }
  return 0;
}

TEST(ScreenshotScale, PictureHasTheDevicePixelsOfTheWholeDialog) {
  TempDir dir;
  auto shoot = [&](const std::string& name, const std::vector<std::string>& environment) {
    std::string path = dir.file(name + ".png");
    ProgramResult result = RunProgram(
        GetBuildBinFolder() + "/harbrane",
        {"--registry", dir.file(name + ".db"), "screenshot", "204", "--lang", "en", path},
        environment);
    EXPECT_EQ(result.status, 0) << result.err;
    return QImage(QString::fromStdString(path));
  };
  QImage plain = shoot("plain", {});
  ASSERT_FALSE(plain.isNull());
  struct Case {
    const char* setting;
    double scale;
  } cases[] = {{"QT_SCALE_FACTOR=2", 2.0}, {"QT_FONT_DPI=144", 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    QImage scaled = shoot(std::string("scaled") + char('0' + int(c.scale * 2)), {c.setting});
    ASSERT_FALSE(scaled.isNull());
    EXPECT_NEAR(scaled.width(), plain.width() * c.scale, 2.0);
    // The caption may grow with the font DPI; the dialog below it keeps its logical size.
    EXPECT_GE(scaled.height(), plain.height() * c.scale - 2.0);
    // The dialog fills the picture, not a corner of it.
    double plainEdge = ButtonsRightEdge(plain, 1.0);
    EXPECT_GT(plainEdge, 0.5);
    EXPECT_NEAR(ButtonsRightEdge(scaled, c.scale), plainEdge, 0.02);
  }
}

}  // namespace
