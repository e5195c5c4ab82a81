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

// The mean difference per colour channel (0-255) of two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b) {
  QImage first = a.convertToFormat(QImage::Format_RGB32);
  QImage second = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < first.height(); ++y) {
    for (int x = 0; x < first.width(); ++x) {
      QRgb p = first.pixel(x, y), q = second.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * first.width() * first.height());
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
    // Brought back to the plain picture's width, the dialog lies where it lies in the plain
    // one: the buttons' row in the middle of its lower half nearly matches, pixel for pixel
    // (a dialog drawn at 1x into the corner of a larger picture leaves it blank).
    QImage back = scaled.scaledToWidth(plain.width(), Qt::SmoothTransformation);
    int body = plain.height() / 2;
    QRect buttons(plain.width() / 3, plain.height() - body, plain.width() / 3, body);
    QImage plainBody = plain.copy(buttons);
    QImage backBody = back.copy(buttons.translated(0, back.height() - plain.height()));
    // Measured: about 5 (scale 2) and 12 (font DPI 144, whose texts wrap a little
    // differently); the dialog drawn at 1x in a corner gives 17.5.
    EXPECT_LT(MeanDifference(plainBody, backBody), 14.5);
  }
}

}  // namespace
