// Images of the resources: bitmaps and icons as 32-bit pixels.
#pragma once

#include <cstdint>

struct ImageData {
  int width;
  int height;
  const uint32_t* argb;  // width x height pixels, row by row from the top, 0xAARRGGBB
};
