// A small painter for the resource artwork: shapes blended into 32-bit pixels, anti-aliased.
#include "resources/image_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSamples = 4;  // per axis and pixel
constexpr double kPi = 3.14159265358979323846;

double Channel(uint32_t argb, int shift) {
  return double((argb >> shift) & 0xFF);
}

uint32_t Pack(double a, double r, double g, double b) {
  auto clamp = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
  return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Distance from (px, py) to the segment from (ax, ay) to (bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double length = dx * dx + dy * dy;
  double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
  double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

uint32_t MixColour(uint32_t a, uint32_t b, double t) {
  auto mix = [&](int shift) {
    return Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t;
  };
  return Pack(mix(24), mix(16), mix(8), mix(0));
}

uint32_t ShadeColour(uint32_t argb, double factor) {
  return Pack(Channel(argb, 24), Channel(argb, 16) * factor, Channel(argb, 8) * factor,
              Channel(argb, 0) * factor);
}

ImageCanvas::ImageCanvas(int width, int height, uint32_t background)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), background) {}

void ImageCanvas::Paint(double x0, double y0, double x1, double y1, const Shader& shader) {
  int left = std::max(0, int(std::floor(x0)));
  int top = std::max(0, int(std::floor(y0)));
  int right = std::min(width_, int(std::ceil(x1)));
  int bottom = std::min(height_, int(std::ceil(y1)));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // Average the samples with premultiplied alpha.
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          uint32_t c = shader(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
          double alpha = Channel(c, 24) / 255.0;
          a += alpha;
          r += Channel(c, 16) * alpha;
          g += Channel(c, 8) * alpha;
          b += Channel(c, 0) * alpha;
        }
      }
      constexpr double kCount = kSamples * kSamples;
      double sa = a / kCount;
      if (sa <= 0) continue;
      // Source over destination.
      uint32_t& pixel = pixels_[size_t(y) * size_t(width_) + size_t(x)];
      double da = Channel(pixel, 24) / 255.0;
      double oa = sa + da * (1 - sa);
      auto blend = [&](double sourceSum, int shift) {
        return (sourceSum / kCount + Channel(pixel, shift) * da * (1 - sa)) / oa;
      };
      pixel = Pack(oa * 255.0, blend(r, 16), blend(g, 8), blend(b, 0));
    }
  }
}

void ImageCanvas::FillRect(double x0, double y0, double x1, double y1, uint32_t argb) {
  Paint(x0, y0, x1, y1,
        [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? argb : 0u; });
}

void ImageCanvas::FillRoundRect(double x0, double y0, double x1, double y1, double radius,
                                uint32_t argb) {
  Paint(x0, y0, x1, y1, [&](double x, double y) {
    double cx = std::clamp(x, x0 + radius, x1 - radius);
    double cy = std::clamp(y, y0 + radius, y1 - radius);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius ? argb : 0u;
  });
}

void ImageCanvas::FillCircle(double cx, double cy, double radius, uint32_t argb) {
  Paint(cx - radius, cy - radius, cx + radius, cy + radius, [&](double x, double y) {
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius ? argb : 0u;
  });
}

void ImageCanvas::FillArc(double cx, double cy, double inner, double outer, double from, double to,
                          uint32_t argb) {
  double span = std::fmod(to - from + 720.0, 360.0);
  Paint(cx - outer, cy - outer, cx + outer, cy + outer, [&](double x, double y) {
    double dx = x - cx, dy = y - cy;
    double d2 = dx * dx + dy * dy;
    if (d2 < inner * inner || d2 > outer * outer) return 0u;
    double angle = std::atan2(-dy, dx) * 180.0 / kPi;
    return std::fmod(angle - from + 720.0, 360.0) <= span ? argb : 0u;
  });
}

void ImageCanvas::FillLine(double x0, double y0, double x1, double y1, double width,
                           uint32_t argb) {
  double half = width / 2;
  Paint(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
        std::max(y0, y1) + half, [&](double x, double y) {
          return SegmentDistance(x, y, x0, y0, x1, y1) <= half ? argb : 0u;
        });
}

void ImageCanvas::FillTriangle(double ax, double ay, double bx, double by, double cx, double cy,
                               uint32_t argb) {
  auto side = [](double px, double py, double qx, double qy, double x, double y) {
    return (qx - px) * (y - py) - (qy - py) * (x - px);
  };
  Paint(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}),
        std::max({ay, by, cy}), [&](double x, double y) {
          double s1 = side(ax, ay, bx, by, x, y);
          double s2 = side(bx, by, cx, cy, x, y);
          double s3 = side(cx, cy, ax, ay, x, y);
          bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
          return inside ? argb : 0u;
        });
}

void ImageCanvas::VerticalGradient(uint32_t top, uint32_t bottom) {
  PaintAll([&](double, double y) { return MixColour(top, bottom, y / height_); });
}

void ImageCanvas::HorizontalGradient(uint32_t left, uint32_t right) {
  PaintAll([&](double x, double) { return MixColour(left, right, x / width_); });
}

void OwnedImage::Set(const ImageCanvas& canvas) {
  pixels = canvas.pixels();
  data = ImageData{canvas.width(), canvas.height(), pixels.data()};
}
