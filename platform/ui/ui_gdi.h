// Fonts, text measurement, images, image lists and the drawing context that records a display list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/ui_types.h"

// Fonts. Without a view, text is measured deterministically: with h = |lfHeight| (12 when
// 0), a character at or above U+1100 that is East Asian wide is h wide, any other
// (h * 3 + 2) / 5 (0.6 h rounded); a text is h high per line. A view may install a provider
// that measures with real fonts.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Deletes a font, brush, pen, bitmap or palette; a stock object stays.
BOOL DeleteObject(HGDIOBJ object);
// LOGFONTW of a font, BITMAP of a bitmap; returns the bytes copied, 0 for a bad handle.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
HGDIOBJ GetStockObject(int kind);

class UiTextMetricsProvider {
 public:
  virtual ~UiTextMetricsProvider() = default;
  // Width and height of one line of text. Called from any thread, without the model's lock.
  virtual SIZE MeasureText(const LOGFONTW& font, std::u16string_view text) = 0;
  virtual TEXTMETRICW MeasureFont(const LOGFONTW& font) = 0;
};
// Installs a provider (null: the deterministic measure); returns the previous one.
UiTextMetricsProvider* SetUiTextMetricsProvider(UiTextMetricsProvider* provider);
// The deterministic measure, for providers that fall back to it.
SIZE MeasureTextDefault(const LOGFONTW& font, std::u16string_view text);

// Images: bitmaps and icons made from ImageData (pixels are copied). The resource id is kept
// so that display lists and snapshots can name the image.
HBITMAP CreateBitmapFromImage(const ImageData& image, int resourceId);
HICON CreateIconFromImage(const ImageData& image, int width, int height, int resourceId);
// A system icon (IDI_*), kept by the model.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
// The resource id of a bitmap or an icon; 0 for none.
int GetImageResourceId(const void* bitmapOrIcon);

// Image lists: images of one size, added in order.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);  // index of the image, -1
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);  // -1 appends
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

// Colours and brushes. System colours are fixed (a view may show its own).
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);

// One drawing operation of a display list. Coordinates are in the window's client area.
enum class UiDrawOp {
  kFillRect,   // rect, color (the brush's)
  kFrameRect,  // rect, color
  kFocusRect,  // rect
  kRectangle,  // rect, color (pen), background (brush; CLR_NONE for the null brush)
  kLine,       // from (x, y) to (rect.right, rect.bottom), color (pen)
  kText,       // text in rect (DrawTextW: format; TextOutW: rect.left/top = x, y, format 0)
  kIcon,       // rect (position and size), resourceId of the icon
  kImage,      // rect, imageIndex of the image list, style (ILD_*), resourceId of that image
  kBitmap,     // rect, resourceId of the bitmap (BitBlt from a memory context)
};
struct UiDrawRecord {
  UiDrawOp op = UiDrawOp::kFillRect;
  int item = -1;  // the list-view row whose WM_DRAWITEM drew it; -1 otherwise
  RECT rect{};
  std::u16string text;
  UINT format = 0;          // DT_* of a text; ILD_* of an image
  COLORREF color = 0;       // text or fill or pen colour
  COLORREF background = 0;  // background colour of a text (OPAQUE mode) or brush of a rectangle
  int backgroundMode = OPAQUE;
  LOGFONTW font{};  // the font selected for a text
  int imageIndex = -1;
  int resourceId = 0;
};

// Drawing contexts. GetDC records into the window's display list (appended at ReleaseDC);
// BeginPaint clears it first (a full repaint) and EndPaint publishes it. A new context has the
// default font, black text on a white background, OPAQUE mode.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A memory context for BitBlt of a selected bitmap.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // font, brush, pen, bitmap; returns the previous
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// Records the text (count -1: up to the terminator) unless DT_CALCRECT, which sets the
// rectangle's right and bottom to the measured size; returns the text's height.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH background, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD operation);
