// A small painter for the resource artwork: shapes blended into 32-bit pixels, anti-aliased.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/image.h"

// Pixels are 0xAARRGGBB, not premultiplied. Coordinates are in pixels with (0, 0) the top left
// corner of the first pixel, so the centre of pixel (i, j) is (i + 0.5, j + 0.5). Every paint
// call samples each pixel 4 x 4 times and blends the average over what is there.
class ImageCanvas {
 public:
  // The colour at a point: alpha 0 leaves the point as it is.
  using Shader = std::function<uint32_t(double x, double y)>;

  ImageCanvas(int width, int height, uint32_t background = 0);

  // Paints shader over the pixels whose centre lies in [x0, x1) x [y0, y1) (clipped).
  void Paint(double x0, double y0, double x1, double y1, const Shader& shader);
  void PaintAll(const Shader& shader) { Paint(0, 0, width_, height_, shader); }

  void FillRect(double x0, double y0, double x1, double y1, uint32_t argb);
  void FillRoundRect(double x0, double y0, double x1, double y1, double radius, uint32_t argb);
  void FillCircle(double cx, double cy, double radius, uint32_t argb);
  // The part of the ring between the radii whose angle (degrees, counter-clockwise from the
  // positive x axis, y pointing up) lies from `from` to `to` going counter-clockwise.
  void FillArc(double cx, double cy, double inner, double outer, double from, double to,
               uint32_t argb);
  // A stroke with round ends.
  void FillLine(double x0, double y0, double x1, double y1, double width, uint32_t argb);
  void FillTriangle(double ax, double ay, double bx, double by, double cx, double cy,
                    uint32_t argb);
  void VerticalGradient(uint32_t top, uint32_t bottom);
  void HorizontalGradient(uint32_t left, uint32_t right);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

// Mixes two colours, t from 0 (a) to 1 (b), alpha included.
uint32_t MixColour(uint32_t a, uint32_t b, double t);
// The colour with its red, green and blue scaled by factor (clipped), alpha kept.
uint32_t ShadeColour(uint32_t argb, double factor);

// An image that owns its pixels, for the resource tables.
struct OwnedImage {
  std::vector<uint32_t> pixels;
  ImageData data{};

  OwnedImage() = default;
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;

  // Takes a copy of the canvas' pixels.
  void Set(const ImageCanvas& canvas);
};
