// Images of the resources: bitmaps and icons as 32-bit pixels, and the program's table of
// them by resource id, from which a view paints the images that windows name by id.
#pragma once

#include <cstdint>

struct ImageData {
  int width;
  int height;
  const uint32_t* argb;  // width x height pixels, row by row from the top, 0xAARRGGBB
};

// The program's images: a finder per kind answers the image of a resource id, or null.
// Both are called from any thread; the pixels they answer live as long as the process.
struct UiImageTable {
  const ImageData* (*findBitmap)(int resourceId);
  const ImageData* (*findIcon)(int resourceId);
};
// Installs the table that the resource ids of windows, display lists and image lists refer
// to (null: none); the program that owns the images does this once at its start. The table
// must live as long as the process.
void SetUiImageTable(const UiImageTable* table);
// The image of a resource id from the installed table; null without a table or an image.
// Safe from any thread.
const ImageData* FindUiBitmap(int resourceId);
const ImageData* FindUiIcon(int resourceId);
