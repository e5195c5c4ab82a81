// The About box: a picture with the product's title and three lines over it (the version,
// the build, and the folder the dialog texts were read from).
#include <memory>
#include <string>

#include "config/config_dialogs.h"
#include "platform/text.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_types.h"
#include "resources/images.h"
#include "uitext/ini_font.h"
#include "uitext/ini_text.h"

#ifndef HARBRANE_BUILD_ID
#define HARBRANE_BUILD_ID "unknown"
#endif

const DlgLayoutRow gDlgAbout[kDlgAboutRows] = {
    {0, u"TITLE", u"ABOUT", 0, 0, 540, 214},
    {260, nullptr, nullptr, 0, 0, 540, 150},
    {IDOK, u"BUTTON", u"OK", 438, 162, 88, 21},
};

const char16_t kAboutTitle[] = u"Harbrane for Linux";

namespace {

constexpr char16_t kVersionText[] = u"Version 5.0.4";
// Both rectangles are in the coordinates of the panel's device context. The lines start at y 70,
// where the title ends, and share 50 units, about 16 for each of the three; DrawTextW clips what
// goes beyond.
constexpr RECT kTitleRect = {180, 35, 520, 70};
constexpr RECT kLinesRect = {180, 70, 520, 120};

// The two fonts of the panel, owned by the box.
struct AboutFonts {
  HFONT title = nullptr;
  HFONT lines = nullptr;
  ~AboutFonts() {
    if (title) DeleteObject(title);
    if (lines) DeleteObject(lines);
  }
};

AboutFonts* BoxFonts(HWND dialog) {
  return reinterpret_cast<AboutFonts*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Draws with the given font, or with the one already selected when font is null. The text may hold
// line breaks, and DT_NOPREFIX keeps an ampersand in a folder name from turning into an underline.
// The old font is selected again, so that the box can delete its own later.
void DrawLines(HDC dc, HFONT font, const std::u16string& text, RECT rect) {
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  DrawTextW(dc, text.c_str(), -1, &rect, DT_LEFT | DT_NOPREFIX);
  if (previous) SelectObject(dc, previous);
}

}  // namespace

std::u16string AboutLines() {
  char16_t path[kIniPathLength];
  std::u16string folder = GetIniFilePath(u"", path, DWORD(std::size(path)));
  // Drops the closing backslash, so "C:\Texts\" is shown as "C:\Texts"; a lone backslash stays, as
  // the size test spares it.
  if (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
  return std::u16string(kVersionText) + u"\r\nBuild " + WideFromUtf8(HARBRANE_BUILD_ID) +
         u"\r\nTexts from " + folder;
}

void InitAboutProc(HWND dialog) {
  BringWindowToTop(dialog);
  SetForegroundWindow(dialog);
  char16_t path[kIniPathLength];
  GetIniFilePath(kDialogIniFile, path, DWORD(std::size(path)));
  auto fonts = std::make_unique<AboutFonts>();
  fonts->title = CreateFontIni(dialog, u"ABOUT1", path);
  fonts->lines = CreateFontIni(dialog, u"ABOUT2", path);
  // From here the window owns the fonts: painting reads them from this slot and WM_DESTROY deletes
  // them.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(fonts.release()));
  ResizeDialog(dialog, nullptr, gDlgAbout, kDlgAboutRows, kLayoutSize);
}

void OnPaintInformation(HWND panel, HDC dc) {
  if (const ImageData* picture = FindBitmap(IDB_ABOUT)) {
    HBITMAP bitmap = CreateBitmapFromImage(*picture, IDB_ABOUT);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, picture->width, picture->height, memory, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  // The fonts hang on the dialog, not on the panel being painted, hence the parent. The text comes
  // after the picture, with a transparent background, so that the picture shows between the
  // letters.
  AboutFonts* fonts = BoxFonts(GetParent(panel));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawLines(dc, fonts ? fonts->title : nullptr, kAboutTitle, kTitleRect);
  DrawLines(dc, fonts ? fonts->lines : nullptr, AboutLines(), kLinesRect);
}

INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitAboutProc(dialog);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (wParam != IDC_ABOUT_PANEL || !item) return FALSE;
      OnPaintInformation(item->hwndItem, item->hDC);
      return TRUE;
    }
    case WM_COMMAND:
      // Esc and the close button arrive as IDCANCEL as well. The dialog's result is 1 for OK and 0
      // for these.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      delete BoxFonts(dialog);
      // Clears the slot so that a message arriving after this one finds null instead of deleted
      // fonts.
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}
