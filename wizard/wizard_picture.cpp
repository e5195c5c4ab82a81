// The wizard picture: the palette built from the bitmap's colour table, and drawing the
// bitmap at its own size into the picture panel.
#include <vector>

#include "resources/images.h"
#include "wizard/wizard.h"

namespace {

// The bitmaps of the resources are kept as 32-bit pixels: true colour, no colour table.
constexpr int kResourceBitsPerPixel = 32;
constexpr WORD kPaletteVersion = 0x300;

}  // namespace

int DibColorCount(int bitsPerPixel, DWORD colorsUsed) {
  if (colorsUsed) return int(colorsUsed);
  switch (bitsPerPixel) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

BOOL CreatePaletteFromDIB(WizardPicture* picture) {
  const ImageData* image = FindBitmap(WORD(picture->resourceId));
  if (!image) return FALSE;
  picture->width = image->width;
  picture->height = image->height;
  picture->colors = DibColorCount(kResourceBitsPerPixel, 0);

  // A LOGPALETTE with room for every entry of the colour table (none for true colour).
  std::vector<BYTE> block(sizeof(LOGPALETTE) +
                          sizeof(PALETTEENTRY) * size_t(picture->colors > 0 ? picture->colors : 0));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = kPaletteVersion;
  palette->palNumEntries = WORD(picture->colors);
  picture->palette = CreatePalette(palette);
  return picture->palette ? TRUE : FALSE;
}

void DrawGraphics(HWND panel, WizardPicture* picture) {
  const ImageData* image = FindBitmap(WORD(picture->resourceId));
  if (!panel || !image) return;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(panel, &paint);
  HPALETTE oldPalette = picture->palette ? SelectPalette(dc, picture->palette, FALSE) : nullptr;
  if (picture->palette) RealizePalette(dc);

  HBITMAP bitmap = CreateBitmapFromImage(*image, picture->resourceId);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, picture->width, picture->height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);

  if (picture->palette) SelectPalette(dc, oldPalette, FALSE);
  EndPaint(panel, &paint);
}
