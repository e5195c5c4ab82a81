// Bitmaps and icons of the resources, painted by the program at first use.
#include "resources/images.h"

#include <algorithm>
#include <cmath>

#include "resources/image_canvas.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOcean = 0xFF2B7BD6;
constexpr uint32_t kLand = 0xFF3FA34D;
constexpr uint32_t kInk = 0xFF3C4043;

// Continents of the globe: longitude, latitude and angular radius in degrees, spread so that
// every view of the turning globe shows land.
struct LandBlob {
  double longitude, latitude, radius;
};
constexpr LandBlob kContinents[] = {
    {0, 22, 24},   {22, -12, 20},  {62, 50, 22},   {105, 35, 28}, {140, -25, 17},
    {-75, 38, 22}, {-58, -18, 19}, {-150, 58, 14}, {175, 10, 9},  {-115, 5, 10},
};

bool IsLand(double longitude, double latitude) {
  for (const LandBlob& blob : kContinents) {
    double lon = blob.longitude * kDegree, lat = blob.latitude * kDegree;
    double cosine = std::sin(latitude) * std::sin(lat) +
                    std::cos(latitude) * std::cos(lat) * std::cos(longitude - lon);
    if (cosine >= std::cos(blob.radius * kDegree)) return true;
  }
  return false;
}

// An orthographic view of the earth, lit from the upper left, turned by rotation degrees.
void DrawGlobe(ImageCanvas& canvas, double cx, double cy, double radius, double rotation,
               bool grid) {
  canvas.Paint(cx - radius, cy - radius, cx + radius, cy + radius, [&](double x, double y) {
    double dx = (x - cx) / radius, dy = (y - cy) / radius;
    double d2 = dx * dx + dy * dy;
    if (d2 > 1) return 0u;
    double dz = std::sqrt(1 - d2);
    double latitude = std::asin(-dy);
    double longitude = std::atan2(dx, dz) + rotation * kDegree;
    uint32_t colour = IsLand(longitude, latitude) ? kLand : kOcean;
    if (grid) {
      double lonDeg = std::fmod(std::fabs(longitude / kDegree), 30.0);
      double latDeg = std::fmod(std::fabs(latitude / kDegree), 30.0);
      double width = 1.4 / std::max(dz, 0.2);
      if (lonDeg < width || lonDeg > 30.0 - width || latDeg < 1.4 || latDeg > 28.6) {
        colour = MixColour(colour, kWhite, 0.35);
      }
    }
    // Diffuse light from the upper left, and a darker rim.
    double light = -0.45 * dx - 0.55 * dy + 0.70 * dz;
    double shade = 0.55 + 0.55 * std::max(light, 0.0);
    return ShadeColour(colour, std::min(shade, 1.15));
  });
}

// A printer seen from the front: paper in the tray, the body, the output slot and a sheet
// coming out. The drawing is 40 x 32 units from (x, y), each unit scale pixels.
void DrawPrinter(ImageCanvas& canvas, double x, double y, double scale) {
  auto at = [&](double u) { return u * scale; };
  canvas.FillRect(x + at(10), y + at(0), x + at(30), y + at(10), 0xFFF1F3F4);
  canvas.FillRoundRect(x + at(2), y + at(8), x + at(38), y + at(25), at(3), 0xFFDADCE0);
  canvas.FillRoundRect(x + at(2), y + at(8), x + at(38), y + at(14), at(3), 0xFFE8EAED);
  canvas.FillRect(x + at(8), y + at(17), x + at(32), y + at(19), kInk);
  canvas.FillCircle(x + at(33.5), y + at(11), at(1.3), 0xFF34A853);
  canvas.FillRect(x + at(10), y + at(18), x + at(30), y + at(31), kWhite);
  for (double line : {22.0, 25.0, 28.0}) {
    canvas.FillRect(x + at(13), y + at(line), x + at(line == 28.0 ? 22 : 27), y + at(line + 1),
                    0xFF9AA0A6);
  }
}

// Three arcs opening upwards, like waves leaving the printer for the network.
void DrawWaves(ImageCanvas& canvas, double cx, double cy, double step, uint32_t argb) {
  for (int i = 1; i <= 3; ++i) {
    double radius = step * i;
    canvas.FillArc(cx, cy, radius - step * 0.3, radius, 50, 130, argb);
  }
}

void PaintWizard(ImageCanvas& canvas) {
  canvas.VerticalGradient(0xFF1B3A5C, 0xFF2C7A8C);
  DrawGlobe(canvas, 75, 78, 48, 20, true);
  DrawWaves(canvas, 75, 186, 13, 0x99FFFFFF);
  DrawPrinter(canvas, 31, 184, 2.2);
}

void PaintAddressFrame(ImageCanvas& canvas) {
  const double w = canvas.width(), h = canvas.height();
  // A sunken field: dark edges top and left, light edges bottom and right, white inside.
  canvas.FillRect(0, 0, w, h, 0xFF808080);
  canvas.FillRect(1, 1, w, h, kWhite);
  canvas.FillRect(1, 1, w - 1, h - 1, 0xFF404040);
  canvas.FillRect(2, 2, w - 1, h - 1, 0xFFC0C0C0);
  canvas.FillRect(2, 2, w - 2, h - 2, kWhite);
  // The dots between the octet boxes, which start 9, 49, 90 and 130 pixels in.
  for (double x : {46.5, 87.0, 127.5}) canvas.FillCircle(x, 17.5, 1.3, 0xFF202124);
}

void PaintAbout(ImageCanvas& canvas) {
  canvas.HorizontalGradient(0xFF0E2A47, 0xFF1D4E6E);
  DrawGlobe(canvas, 86, 72, 56, -30, true);
  DrawPrinter(canvas, 108, 90, 1.4);
  canvas.FillRect(180, 67, 520, 68.5, 0x4DFFFFFF);
}

void PaintEarth(ImageCanvas& canvas, int frame) {
  // One full turn in the ten frames of the animation.
  DrawGlobe(canvas, 16, 16, 14.5, frame * 36.0, false);
}

void PaintMailDevice(ImageCanvas& canvas) {
  canvas.FillRect(1, 3, 15, 13, 0xFF5F6368);
  canvas.FillRect(2, 4, 14, 12, 0xFFE8F0FE);
  canvas.FillLine(2.5, 4.8, 8, 9, 1.2, 0xFF5F6368);
  canvas.FillLine(8, 9, 13.5, 4.8, 1.2, 0xFF5F6368);
}

void PaintError(ImageCanvas& canvas) {
  canvas.FillCircle(16, 16, 15, 0xFFA50E0E);
  canvas.FillCircle(16, 16, 14, 0xFFD93025);
  canvas.FillLine(10.5, 10.5, 21.5, 21.5, 3.6, kWhite);
  canvas.FillLine(21.5, 10.5, 10.5, 21.5, 3.6, kWhite);
}

void PaintQuestion(ImageCanvas& canvas) {
  canvas.FillCircle(16, 16, 15, 0xFF174EA6);
  canvas.FillCircle(16, 16, 14, 0xFF1A73E8);
  canvas.FillArc(16, 12.5, 3.4, 6.8, -70, 170, kWhite);
  canvas.FillLine(17.7, 17.3, 16, 20.5, 3.4, kWhite);
  canvas.FillCircle(16, 25, 2.0, kWhite);
}

void PaintWarning(ImageCanvas& canvas) {
  canvas.FillTriangle(16, 1, 31.5, 29.5, 0.5, 29.5, 0xFFB08800);
  canvas.FillTriangle(16, 3.2, 29.6, 28.3, 2.4, 28.3, 0xFFF5C211);
  canvas.FillLine(16, 11, 16, 19.5, 3.2, 0xFF202124);
  canvas.FillCircle(16, 24, 1.9, 0xFF202124);
}

void PaintInformation(ImageCanvas& canvas) {
  canvas.FillCircle(16, 16, 15, 0xFF174EA6);
  canvas.FillCircle(16, 16, 14, 0xFF1A73E8);
  canvas.FillCircle(16, 9.5, 2.2, kWhite);
  canvas.FillLine(16, 14.5, 16, 24, 3.6, kWhite);
}

// Every image, painted once on first use.
struct Images {
  OwnedImage wizard, frame, about;
  OwnedImage earth[kEarthFrames];
  OwnedImage mail, error, question, warning, information;

  Images() {
    Paint(wizard, 150, 262, PaintWizard);
    Paint(frame, 172, 23, PaintAddressFrame);
    Paint(about, 540, 150, PaintAbout);
    for (int i = 0; i < kEarthFrames; ++i) {
      ImageCanvas canvas(32, 32);
      PaintEarth(canvas, i);
      earth[i].Set(canvas);
    }
    Paint(mail, 16, 16, PaintMailDevice);
    Paint(error, 32, 32, PaintError);
    Paint(question, 32, 32, PaintQuestion);
    Paint(warning, 32, 32, PaintWarning);
    Paint(information, 32, 32, PaintInformation);
  }

  static void Paint(OwnedImage& image, int width, int height, void (*painter)(ImageCanvas&)) {
    ImageCanvas canvas(width, height);
    painter(canvas);
    image.Set(canvas);
  }
};

const Images& AllImages() {
  static const Images images;
  return images;
}

}  // namespace

const ImageData* FindBitmap(WORD id) {
  const Images& images = AllImages();
  switch (id) {
    case IDB_WIZARD:
      return &images.wizard.data;
    case IDB_ADDRESS_FRAME:
      return &images.frame.data;
    case IDB_ABOUT:
      return &images.about.data;
    default:
      return nullptr;
  }
}

const ImageData* FindIcon(WORD id) {
  const Images& images = AllImages();
  if (id >= IDI_EARTH_FIRST && id < IDI_EARTH_FIRST + kEarthFrames) {
    return &images.earth[id - IDI_EARTH_FIRST].data;
  }
  switch (id) {
    case IDI_MAIL_DEVICE:
      return &images.mail.data;
    case IDI_PROMPT_ERROR:
      return &images.error.data;
    case IDI_PROMPT_QUESTION:
      return &images.question.data;
    case IDI_PROMPT_WARNING:
      return &images.warning.data;
    case IDI_PROMPT_INFORMATION:
      return &images.information.data;
    default:
      return nullptr;
  }
}

namespace {

const ImageData* FindBitmapOfId(int resourceId) {
  return resourceId > 0 && resourceId <= 0xFFFF ? FindBitmap(WORD(resourceId)) : nullptr;
}

const ImageData* FindIconOfId(int resourceId) {
  return resourceId > 0 && resourceId <= 0xFFFF ? FindIcon(WORD(resourceId)) : nullptr;
}

constexpr UiImageTable kUiImages = {FindBitmapOfId, FindIconOfId};

}  // namespace

void InstallUiImages() {
  SetUiImageTable(&kUiImages);
}
