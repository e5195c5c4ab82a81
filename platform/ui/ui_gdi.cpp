// Fonts and text measurement, bitmaps, icons, image lists, brushes and the recording context.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>

#include "platform/ui/ui_internal.h"

// Implements the GDI and image list calls without drawing pixels. Objects live on the heap, their
// addresses serve as handles, and registries guarded by gGdiMutex tell whether a handle is still
// valid. A drawing call copies the context's current state into a UiDrawRecord; ReleaseDC or
// EndPaint then moves the records into the window's display list and announces the change. Window
// data has its own mutex in the model, and the code here takes the two in turn, not nested. Text
// is measured by a replaceable provider or, without one, by fixed proportions of the font height.
struct UiGdiBase {
  // Needed because DeleteObject deletes through this base and the handle lookup relies on
  // dynamic_cast.
  virtual ~UiGdiBase() = default;
  // Marks shared objects that DeleteObject leaves alone while still reporting success.
  bool stock = false;
};
struct UiFont : UiGdiBase {
  LOGFONTW log{};
};
struct UiBrush : UiGdiBase {
  COLORREF color = 0;
  // A brush that paints nothing: FillRect skips its record, and Rectangle records CLR_NONE as
  // background.
  bool null = false;
};
struct UiPen : UiGdiBase {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
struct UiBitmap : UiGdiBase {
  int width = 0, height = 0;
  // Stays empty if the source image had no data, even when width and height are set.
  std::vector<uint32_t> pixels;
  int resourceId = 0;
};
struct UiPalette : UiGdiBase {
  std::vector<PALETTEENTRY> entries;
};
// Not derived from UiGdiBase, so an icon is kept in gIcons and freed by DestroyIcon, not by
// DeleteObject.
struct UiIcon {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int resourceId = 0;
  // Set for icons from LoadIconW, which are shared by id and survive DestroyIcon.
  bool system = false;
};
struct UiImageList {
  int width = 0, height = 0;
  UINT flags = 0;
  // One entry per image. Only the id is kept, so the list does not depend on the source bitmap or
  // icon living on.
  std::vector<int> resourceIds;
};
// Drawing state of one context. Records take copies of it, so later changes do not alter what was
// already drawn.
struct UiDeviceContext {
  HWND window = nullptr;
  // Copied into each record; -1 stands for the window as a whole.
  int item = -1;
  // A memory context has no window and discards drawing; BitBlt uses it as a source through its
  // selected bitmap.
  bool memory = false;
  LOGFONTW font{};
  // Only the handle to hand back from SelectObject; drawing and measuring use the copy in `font`.
  HGDIOBJ selectedFont = nullptr;
  COLORREF textColor = 0;
  COLORREF backgroundColor = 0xFFFFFF;
  int backgroundMode = OPAQUE;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  POINT position{0, 0};
  std::vector<UiDrawRecord> records;
};

namespace ui {

namespace {

// Guards the registries below, the objects in them and the contexts. It is not recursive, so
// functions that lock it themselves, such as Register, Record and BrushColor, must be called
// without it.
std::mutex gGdiMutex;
std::map<const void*, UiGdiBase*> gObjects;  // fonts, brushes, pens, bitmaps, palettes
std::set<const UiIcon*> gIcons;
std::set<const UiImageList*> gImageLists;
std::set<const UiDeviceContext*> gContexts;
// Read without gGdiMutex and not owned: a provider must stay alive while calls may still use it.
std::atomic<UiTextMetricsProvider*> gpProvider{nullptr};

// The handle is only compared as an address until it is found, so a deleted or foreign one gives
// null. An object of another kind gives null too, through dynamic_cast.
template <typename T>
T* FindObjectLocked(const void* handle) {
  auto found = gObjects.find(handle);
  return found == gObjects.end() ? nullptr : dynamic_cast<T*>(found->second);
}

// Makes the object's address a valid handle. From here on the registry holds it until DeleteObject
// removes it.
template <typename T>
T* Register(T* object) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  gObjects[object] = object;
  return object;
}

// REQUIRES: gGdiMutex. The handle is dereferenced by callers only after this membership test.
UiDeviceContext* FindContextLocked(HDC dc) {
  return gContexts.count(dc) ? dc : nullptr;
}

// East Asian wide characters take a full square.
bool IsWide(char32_t c) {
  // The ranges are full code points, the last one beyond 16 bits, so a surrogate pair must be
  // joined before the call.
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int HeightOf(const LOGFONTW& font) {
  // The sign, which in GDI tells cell height from character height, makes no difference here. Zero
  // selects 12.
  return font.lfHeight == 0 ? 12 : std::abs(int(font.lfHeight));
}

TEXTMETRICW DefaultMetrics(const LOGFONTW& font) {
  TEXTMETRICW metrics{};
  int h = HeightOf(font);
  metrics.tmHeight = h;
  // Fifths of the height, rounded: a height of 12 gives ascent 10, descent 2 and average width 7.
  // The descent is the remainder, so both parts add up to the height.
  metrics.tmAscent = (h * 4 + 2) / 5;
  metrics.tmDescent = h - metrics.tmAscent;
  metrics.tmAveCharWidth = (h * 3 + 2) / 5;
  metrics.tmMaxCharWidth = h;
  // A weight of 0 means "don't care" in LOGFONTW and is reported as normal.
  metrics.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
  metrics.tmItalic = font.lfItalic;
  metrics.tmUnderlined = font.lfUnderline;
  metrics.tmStruckOut = font.lfStrikeOut;
  metrics.tmCharSet = font.lfCharSet;
  metrics.tmFirstChar = 0x20;
  metrics.tmLastChar = 0xFFFC;
  metrics.tmDefaultChar = u'?';
  metrics.tmBreakChar = u' ';
  metrics.tmDigitizedAspectX = metrics.tmDigitizedAspectY = 96;
  return metrics;
}

// Resolves a brush handle to its color; `none` tells the caller that the brush paints nothing.
// Takes gGdiMutex itself.
COLORREF BrushColor(HBRUSH brush, bool* none) {
  *none = false;
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // Tested before the lookup because such a value is no object address: COLOR_WINDOW (5) arrives
  // as 6.
  if (value > 0 && value <= 64) return GetSysColor(int(value) - 1);  // (HBRUSH)(COLOR_x + 1)
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiBrush* b = FindObjectLocked<UiBrush>(brush);
  // An unknown or null handle counts as black, with `none` left false.
  if (!b) return 0;
  *none = b->null;
  return b->color;
}

// The common end of the drawing calls. An unknown context and a memory context both drop the
// record.
void Record(HDC dc, UiDrawRecord record) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c || c->memory) return;
  // Stamped here, so the drawing functions need not know which item is being drawn.
  record.item = c->item;
  c->records.push_back(std::move(record));
}

LOGFONTW ContextFont(HDC dc) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  return c ? c->font : DefaultFont();
}

// Yields the lines that DrawTextW counts and measures; the recorded text itself is not changed by
// it.
std::vector<std::u16string> SplitLines(const std::u16string& text, const LOGFONTW& font,
                                       UINT format, int width) {
  std::vector<std::u16string> lines;
  // Line breaks get no special treatment here and stay in the text.
  if (format & DT_SINGLELINE) {
    lines.push_back(text);
    return lines;
  }
  std::u16string line;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Dropping CR makes CR LF a single break.
    if (c == u'\r') continue;
    if (c == u'\n') {
      flush();
      continue;
    }
    line.push_back(c);
    // The whole line is measured again after each added character. A width of zero or less turns
    // wrapping off.
    if ((format & DT_WORDBREAK) && width > 0 && MeasureLine(font, line).cx > width) {
      size_t space = line.rfind(u' ');
      // The line breaks at its last space, which is dropped: if "one tw" is too wide, "one" is
      // stored and "tw" starts the next line. Without a space after the first position the line
      // stays too long, as words are not split.
      if (space != std::u16string::npos && space > 0) {
        std::u16string rest = line.substr(space + 1);
        line.resize(space);
        flush();
        line = rest;
      }
    }
  }
  // The last line has no break to end it. An empty text therefore still gives one empty line, and
  // a text ending in LF gives an empty line after it.
  flush();
  return lines;
}

}  // namespace

LOGFONTW DefaultFont() {
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"Sans";
  // std::end includes the terminating zero.
  std::copy(std::begin(face), std::end(face), font.lfFaceName);
  return font;
}

SIZE MeasureLine(const LOGFONTW& font, std::u16string_view text) {
  // Loaded once into a local, so that a provider exchanged meanwhile cannot turn null between test
  // and call.
  if (UiTextMetricsProvider* provider = gpProvider.load()) return provider->MeasureText(font, text);
  return MeasureTextDefault(font, text);
}

// Asks the same source as MeasureLine, so that line heights and widths fit together.
int FontHeight(const LOGFONTW& font) {
  if (UiTextMetricsProvider* provider = gpProvider.load())
    return provider->MeasureFont(font).tmHeight;
  return HeightOf(font);
}

// A null, deleted or non-font handle gives the default font, so callers get a usable description
// in each case.
LOGFONTW FontInfoOf(HFONT font) {
  if (!font) return DefaultFont();
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiFont* f = FindObjectLocked<UiFont>(font);
  return f ? f->log : DefaultFont();
}

// REQUIRES: the model's lock. It reads the description stored in the window, so neither gGdiMutex
// nor a living font object is needed.
LOGFONTW WindowFontLocked(const UiWindow& window) {
  return window.font ? window.fontInfo : DefaultFont();
}

HDC CreateRecordingDC(HWND window, int item) {
  LOGFONTW font = DefaultFont();
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return nullptr;
    // A dialog drawn as a whole keeps the default font; its items, and windows of other kinds, use
    // the window's font.
    if (item >= 0 || w->kind != Kind::kDialog) font = WindowFontLocked(*w);
  }
  auto* dc = new UiDeviceContext;
  dc->window = window;
  dc->item = item;
  dc->font = font;
  // The first call registers the stock objects and locks gGdiMutex for that, so it has to come
  // before the lock below.
  dc->selectedFont = GetStockObject(DEFAULT_GUI_FONT);
  std::lock_guard<std::mutex> lock(gGdiMutex);
  gContexts.insert(dc);
  return dc;
}

// Ends the context and hands its records to the window. The handle is invalid afterwards; an
// unknown one is ignored.
void CommitRecordingDC(HDC dc, bool clearFirst) {
  std::vector<UiDrawRecord> records;
  HWND window;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* c = FindContextLocked(dc);
    if (!c) return;
    // The records are moved out before the context is deleted, so the model's lock can be taken
    // after gGdiMutex is released.
    records = std::move(c->records);
    window = c->window;
    gContexts.erase(c);
    delete c;
  }
  if (!window) return;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    // If the window has gone in the meantime, the records are dropped.
    if (!w) return;
    // EndPaint replaces the previous picture, ReleaseDC adds to it.
    if (clearFirst) w->displayList.clear();
    for (UiDrawRecord& record : records) w->displayList.push_back(std::move(record));
  }
  // A paint that drew nothing still emptied the list and must be announced. Moving the elements
  // out does not change the size of `records`, so the test remains valid.
  if (clearFirst || !records.empty()) NotifyChanged(window, UiProperty::kDisplayList);
}

int ImageListResourceId(HIMAGELIST list, int index) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  // Membership is tested first, since the list may be dereferenced only if it is registered.
  if (!gImageLists.count(list) || index < 0 || index >= int(list->resourceIds.size())) return 0;
  return list->resourceIds[size_t(index)];
}

int ImageListCount(HIMAGELIST list) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  return gImageLists.count(list) ? int(list->resourceIds.size()) : 0;
}

int ImageListWidth(HIMAGELIST list) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  return gImageLists.count(list) ? list->width : 0;
}

}  // namespace ui

using namespace ui;

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  font.lfItalic = BYTE(italic);
  font.lfUnderline = BYTE(underline);
  font.lfStrikeOut = BYTE(strikeOut);
  font.lfCharSet = BYTE(charSet);
  font.lfOutPrecision = BYTE(outPrecision);
  font.lfClipPrecision = BYTE(clipPrecision);
  font.lfQuality = BYTE(quality);
  font.lfPitchAndFamily = BYTE(pitchAndFamily);
  std::u16string name = FromPointer(face);
  // Leaves room for the terminator, which the zeroed structure already supplies: with LF_FACESIZE
  // at 32, at most 31 units are copied.
  if (name.size() >= size_t(LF_FACESIZE)) name.resize(LF_FACESIZE - 1);
  std::copy(name.begin(), name.end(), font.lfFaceName);
  return CreateFontIndirectW(&font);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return nullptr;
  auto* f = new UiFont;
  f->log = *font;
  // The caller's structure may have a face name that fills the array, so a terminator is forced.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return Register(f);
}

// The lookup comes first, so a handle that is no longer registered returns FALSE without being
// touched. Contexts may still hold a deleted handle: fonts were copied on selection, while
// brushes, pens and bitmaps are looked up again when used.
BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  auto found = gObjects.find(object);
  if (found == gObjects.end()) return FALSE;
  if (found->second->stock) return TRUE;
  delete found->second;
  gObjects.erase(found);
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  if (UiFont* font = FindObjectLocked<UiFont>(object)) {
    // A null buffer asks for the size needed.
    if (!buffer) return int(sizeof(LOGFONTW));
    int count = std::min<int>(size, int(sizeof(LOGFONTW)));
    // A smaller buffer gets the leading bytes only, and a negative size copies nothing and returns
    // 0.
    std::memcpy(buffer, &font->log, size_t(std::max(0, count)));
    return std::max(0, count);
  }
  if (UiBitmap* bitmap = FindObjectLocked<UiBitmap>(object)) {
    // Described as one plane of 32 bits per pixel, so a row of 640 pixels has 2560 bytes. The
    // pixel pointer stays null.
    BITMAP info{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
    if (!buffer) return int(sizeof(BITMAP));
    int count = std::min<int>(size, int(sizeof(BITMAP)));
    std::memcpy(buffer, &info, size_t(std::max(0, count)));
    return std::max(0, count);
  }
  return 0;
}

HGDIOBJ GetStockObject(int kind) {
  static UiGdiBase* stock[32] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    auto brush = [](COLORREF color, bool null) {
      auto* b = new UiBrush;
      b->color = color;
      b->null = null;
      b->stock = true;
      return b;
    };
    auto pen = [](COLORREF color) {
      auto* p = new UiPen;
      p->color = color;
      p->stock = true;
      return p;
    };
    stock[WHITE_BRUSH] = brush(0xFFFFFF, false);
    stock[BLACK_BRUSH] = brush(0, false);
    stock[NULL_BRUSH] = brush(CLR_NONE, true);
    stock[WHITE_PEN] = pen(0xFFFFFF);
    stock[BLACK_PEN] = pen(0);
    auto* font = new UiFont;
    font->log = DefaultFont();
    font->stock = true;
    stock[DEFAULT_GUI_FONT] = font;
    // Register locks for each object, so the first call of GetStockObject must not come from code
    // that holds gGdiMutex.
    for (UiGdiBase* object : stock)
      if (object) Register(object);
  });
  // Guards the array index; kinds inside the range that were not filled above also give null.
  if (kind < 0 || kind >= 32) return nullptr;
  return stock[kind];
}

// Returns the previous provider so that the caller can put it back. Null restores the built-in
// proportions.
UiTextMetricsProvider* SetUiTextMetricsProvider(UiTextMetricsProvider* provider) {
  return gpProvider.exchange(provider);
}

SIZE MeasureTextDefault(const LOGFONTW& font, std::u16string_view text) {
  int h = HeightOf(font);
  // Same formula as the average width in DefaultMetrics. At height 12, a Latin letter takes 7 and
  // an ideograph 12, together 19.
  int narrow = (h * 3 + 2) / 5;
  LONG width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A valid pair counts as one character; an unpaired surrogate is measured as a narrow one.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // For example, 0xD840 0xDC00 gives 0x10000 + (0x40 << 10) = 0x20000, which is wide.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    width += IsWide(c) ? h : narrow;
  }
  // The height is that of one line, also for empty text.
  return SIZE{width, h};
}

HBITMAP CreateBitmapFromImage(const ImageData& image, int resourceId) {
  auto* bitmap = new UiBitmap;
  bitmap->width = image.width;
  bitmap->height = image.height;
  // The pixels are copied, so the caller keeps its image. Without usable data the handle is still
  // created, just without pixels.
  if (image.argb && image.width > 0 && image.height > 0)
    bitmap->pixels.assign(image.argb, image.argb + size_t(image.width) * size_t(image.height));
  bitmap->resourceId = resourceId;
  return Register(bitmap);
}

HICON CreateIconFromImage(const ImageData& image, int width, int height, int resourceId) {
  auto* icon = new UiIcon;
  // Zero takes the image's own size. Another size changes only what the icon reports; the pixels
  // are copied unscaled.
  icon->width = width ? width : image.width;
  icon->height = height ? height : image.height;
  if (image.argb && image.width > 0 && image.height > 0)
    icon->pixels.assign(image.argb, image.argb + size_t(image.width) * size_t(image.height));
  icon->resourceId = resourceId;
  std::lock_guard<std::mutex> lock(gGdiMutex);
  gIcons.insert(icon);
  return icon;
}

HICON LoadIconW(HINSTANCE /*instance*/, LPCWSTR name) {
  // Only integer ids are supported; a string name gives null.
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = int(reinterpret_cast<uintptr_t>(name));
  // Never destroyed, so that the icons stay reachable for the life of the process.
  static auto* system = new std::map<int, UiIcon*>;
  std::lock_guard<std::mutex> lock(gGdiMutex);
  // operator[] adds a null entry for a new id, and the reference lets the icon be stored there.
  // Later calls with the same id return the same handle.
  UiIcon*& icon = (*system)[id];
  if (!icon) {
    icon = new UiIcon;  // system icons live as long as the process
    icon->width = icon->height = 32;
    icon->resourceId = id;
    icon->system = true;
    gIcons.insert(icon);
  }
  return icon;
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  if (!gIcons.count(icon)) return FALSE;
  // The shared icon stays registered, yet the caller sees success.
  if (icon->system) return TRUE;
  gIcons.erase(icon);
  delete icon;
  return TRUE;
}

int GetImageResourceId(const void* bitmapOrIcon) {
  if (!bitmapOrIcon) return 0;
  std::lock_guard<std::mutex> lock(gGdiMutex);
  if (UiBitmap* bitmap = FindObjectLocked<UiBitmap>(bitmapOrIcon)) return bitmap->resourceId;
  // The handle may be of either kind, so the cast pointer serves only as a search key until it is
  // found.
  auto icon = gIcons.find(static_cast<const UiIcon*>(bitmapOrIcon));
  return icon == gIcons.end() ? 0 : (*icon)->resourceId;
}

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int /*initial*/, int /*grow*/) {
  // A positive width is required, as ImageList_Add divides by it.
  if (width <= 0 || height <= 0) return nullptr;
  auto* list = new UiImageList;
  list->width = width;
  list->height = height;
  list->flags = flags;
  std::lock_guard<std::mutex> lock(gGdiMutex);
  gImageLists.insert(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  // erase tests and removes in one step, so a second call returns FALSE and does not delete again.
  if (!gImageLists.erase(list)) return FALSE;
  delete list;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP /*mask*/) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiBitmap* bitmap = FindObjectLocked<UiBitmap>(image);
  if (!gImageLists.count(list) || !bitmap) return -1;
  // A wide bitmap is a strip of images: 64 pixels at a list width of 16 make four entries, all
  // with the bitmap's id. A bitmap narrower than one image still makes one. The index of the first
  // new entry is returned.
  int count = std::max(1, bitmap->width / list->width);
  int first = int(list->resourceIds.size());
  for (int i = 0; i < count; ++i) list->resourceIds.push_back(bitmap->resourceId);
  return first;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  return ImageList_ReplaceIcon(list, -1, icon);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  if (!gImageLists.count(list) || !gIcons.count(icon)) return -1;
  // -1 appends; any other index must name an existing entry.
  if (index == -1) {
    list->resourceIds.push_back(icon->resourceId);
    return int(list->resourceIds.size()) - 1;
  }
  if (index < 0 || index >= int(list->resourceIds.size())) return -1;
  list->resourceIds[size_t(index)] = icon->resourceId;
  return index;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  return ImageListCount(list);
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  if (!gImageLists.count(list)) return FALSE;
  if (width) *width = list->width;
  if (height) *height = list->height;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  int width, height;
  // The helpers called here lock gGdiMutex one by one, so it must not be held around them.
  if (!ImageList_GetIconSize(list, &width, &height)) return FALSE;
  if (index < 0 || index >= ImageListCount(list)) return FALSE;
  UiDrawRecord record;
  record.op = UiDrawOp::kImage;
  // The size comes from the list, which has one size for all its images.
  record.rect = {x, y, x + width, y + height};
  record.imageIndex = index;
  record.format = style;
  record.resourceId = ImageListResourceId(list, index);
  Record(dc, record);
  return TRUE;
}

// A fixed set of colors, independent of the host's settings; indexes not listed are black. RGB
// keeps red in the lowest byte, so RGB(0, 120, 215) is 0xD77800.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR:
      return RGB(200, 200, 200);
    case COLOR_BACKGROUND:
      return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION:
      return RGB(153, 180, 209);
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
      return RGB(100, 100, 100);
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNTEXT:
      return RGB(0, 0, 0);
    case COLOR_ACTIVEBORDER:
      return RGB(180, 180, 180);
    case COLOR_HIGHLIGHT:
      return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_3DHILIGHT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
      return RGB(109, 109, 109);
    case COLOR_3DDKSHADOW:
      return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
      return RGB(227, 227, 227);
    default:
      return RGB(0, 0, 0);
  }
}

HBRUSH GetSysColorBrush(int index) {
  static UiBrush* brushes[32] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    // All 32 brushes are built on the first call and marked stock, so DeleteObject does not free
    // these shared objects. Register locks gGdiMutex, which must therefore be free.
    for (int i = 0; i < 32; ++i) {
      brushes[i] = new UiBrush;
      brushes[i]->color = GetSysColor(i);
      brushes[i]->stock = true;
      Register(brushes[i]);
    }
  });
  return index >= 0 && index < 32 ? brushes[index] : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* brush = new UiBrush;
  brush->color = color;
  return Register(brush);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* pen = new UiPen;
  pen->style = style;
  pen->width = width;
  pen->color = color;
  return Register(pen);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette) return nullptr;
  auto* p = new UiPalette;
  // The entries are copied from the variable-length tail of the structure, so palNumEntries must
  // not exceed what the caller really supplied.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return Register(p);
}

// Returns the previous palette so that it can be selected again; null also stands for an unknown
// context.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*background*/) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c) return nullptr;
  HPALETTE old = c->palette;
  c->palette = palette;
  return old;
}

UINT RealizePalette(HDC /*dc*/) {
  return 0;
}

HDC GetDC(HWND window) {
  HDC dc = CreateRecordingDC(window, -1);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> lock(gGdiMutex);
  // A context from GetDC starts with the default font, even if CreateRecordingDC chose the
  // window's own.
  dc->font = DefaultFont();
  return dc;
}

int ReleaseDC(HWND /*window*/, HDC dc) {
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* c = FindContextLocked(dc);
    if (!c) return 0;
    // A memory context has no window to receive anything, so it is simply destroyed.
    if (c->memory) {
      gContexts.erase(c);
      delete c;
      return 1;
    }
  }
  // Runs after the block above has released gGdiMutex, which the commit locks again. False keeps
  // what the window already shows.
  CommitRecordingDC(dc, false);
  return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  HDC dc = CreateRecordingDC(window, -1);
  if (!dc) return nullptr;
  RECT client{};
  GetClientRect(window, &client);
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    // Cleared at the start and not in EndPaint, so a mark set during painting is not wiped out at
    // the end.
    if (UiWindow* w = FindLocked(window)) w->dirty = false;
  }
  if (paint) {
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // The whole client area is reported, not a smaller update region.
    paint->rcPaint = client;
  }
  return dc;
}

BOOL EndPaint(HWND /*window*/, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  // The context remembers its window, so the window argument is not needed.
  CommitRecordingDC(paint->hdc, true);
  return TRUE;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
  auto* memory = new UiDeviceContext;
  memory->memory = true;
  memory->font = DefaultFont();
  std::lock_guard<std::mutex> lock(gGdiMutex);
  gContexts.insert(memory);
  return memory;
}

// Discards the context together with its records; nothing reaches the display list.
BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  if (!FindContextLocked(dc)) return FALSE;
  gContexts.erase(dc);
  delete dc;
  return TRUE;
}

// The object's type decides which slot it fills. The former handle of that slot is returned, which
// is null if no brush, pen or bitmap was selected before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c) return nullptr;
  auto found = gObjects.find(object);
  if (found == gObjects.end()) return nullptr;
  UiGdiBase* base = found->second;
  if (auto* font = dynamic_cast<UiFont*>(base)) {
    HGDIOBJ old = c->selectedFont;
    c->selectedFont = object;
    // Copied, so the context can go on drawing with the font after its object is deleted.
    c->font = font->log;
    return old;
  }
  if (dynamic_cast<UiBrush*>(base)) {
    HGDIOBJ old = c->brush;
    c->brush = static_cast<HBRUSH>(base);
    return old;
  }
  if (dynamic_cast<UiPen*>(base)) {
    HGDIOBJ old = c->pen;
    c->pen = static_cast<HPEN>(base);
    return old;
  }
  if (dynamic_cast<UiBitmap*>(base)) {
    HGDIOBJ old = c->bitmap;
    c->bitmap = static_cast<HBITMAP>(base);
    return old;
  }
  // Palettes end up here, as they are selected through SelectPalette.
  return nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c) return CLR_INVALID;
  COLORREF old = c->textColor;
  c->textColor = color;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c) return CLR_INVALID;
  COLORREF old = c->backgroundColor;
  c->backgroundColor = color;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c) return 0;
  int old = c->backgroundMode;
  c->backgroundMode = mode;
  return old;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  bool none;
  UiDrawRecord record;
  record.op = UiDrawOp::kFillRect;
  record.rect = *rect;
  record.color = BrushColor(brush, &none);
  // A null brush is a success that leaves no record.
  if (none) return 1;
  Record(dc, record);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  bool none;
  UiDrawRecord record;
  record.op = UiDrawOp::kFrameRect;
  record.rect = *rect;
  record.color = BrushColor(brush, &none);
  Record(dc, record);
  return 1;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  UiDrawRecord record;
  record.op = UiDrawOp::kFocusRect;
  record.rect = *rect;
  Record(dc, record);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  HBRUSH brush;
  HPEN pen;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* c = FindContextLocked(dc);
    if (!c) return FALSE;
    // The handles are copied out because BrushColor locks gGdiMutex itself and must run after this
    // block.
    brush = c->brush;
    pen = c->pen;
  }
  UiDrawRecord record;
  record.op = UiDrawOp::kRectangle;
  record.rect = {left, top, right, bottom};
  bool none = false;
  // With no brush selected the inside is white; a null brush is recorded as CLR_NONE instead,
  // meaning no fill.
  record.background = brush ? BrushColor(brush, &none) : 0xFFFFFF;
  if (none) record.background = CLR_NONE;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiPen* p = FindObjectLocked<UiPen>(pen);
    // A missing or deleted pen draws black.
    record.color = p ? p->color : 0;
  }
  Record(dc, record);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  std::lock_guard<std::mutex> lock(gGdiMutex);
  UiDeviceContext* c = FindContextLocked(dc);
  if (!c) return FALSE;
  if (previous) *previous = c->position;
  c->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  UiDrawRecord record;
  record.op = UiDrawOp::kLine;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* c = FindContextLocked(dc);
    if (!c) return FALSE;
    // For a line the rectangle holds the start and end points, so left may be greater than right.
    record.rect = {c->position.x, c->position.y, x, y};
    UiPen* p = FindObjectLocked<UiPen>(c->pen);
    record.color = p ? p->color : 0;
    // The end becomes the next start, so successive calls draw connected lines.
    c->position = {x, y};
  }
  Record(dc, record);
  return TRUE;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!text || !rect) return 0;
  // A negative count means that the text ends with a zero.
  std::u16string value = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
  UiDrawRecord record;
  record.op = UiDrawOp::kText;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* c = FindContextLocked(dc);
    if (!c) return 0;
    // The state is copied under the lock, and measuring happens after its release, so a provider
    // is not called with gGdiMutex held.
    record.font = c->font;
    record.color = c->textColor;
    record.background = c->backgroundColor;
    record.backgroundMode = c->backgroundMode;
  }
  std::vector<std::u16string> lines =
      SplitLines(value, record.font, format, rect->right - rect->left);
  int lineHeight = FontHeight(record.font);
  int height = lineHeight * int(lines.size());
  // Measures only: the rectangle is fitted to the longest line and the height of all lines, and
  // nothing is recorded. Two lines of height 12 give 24.
  if (format & DT_CALCRECT) {
    int width = 0;
    for (const std::u16string& line : lines)
      width = std::max<int>(width, MeasureLine(record.font, line).cx);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  record.rect = *rect;
  // The text is recorded unsplit, together with the format, so whoever shows the record does the
  // wrapping. The split above supplies only the returned height.
  record.text = std::move(value);
  record.format = format;
  Record(dc, record);
  return height;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (!text) return FALSE;
  // A negative count is treated as empty text, unlike in DrawTextW.
  std::u16string value(text, size_t(std::max(0, count)));
  UiDrawRecord record;
  record.op = UiDrawOp::kText;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* c = FindContextLocked(dc);
    if (!c) return FALSE;
    record.font = c->font;
    record.color = c->textColor;
    record.background = c->backgroundColor;
    record.backgroundMode = c->backgroundMode;
  }
  SIZE size = MeasureLine(record.font, value);
  // There is no rectangle from the caller, so the measured size is laid out from x and y as the
  // top left corner.
  record.rect = {x, y, x + size.cx, y + size.cy};
  record.text = std::move(value);
  Record(dc, record);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  // A null text is accepted as long as no characters are asked for.
  if (!size || (!text && count > 0)) return FALSE;
  std::u16string_view value(text ? text : u"", size_t(std::max(0, count)));
  *size = MeasureLine(ContextFont(dc), value);
  return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  if (!metrics) return FALSE;
  // An unknown context falls back to the default font, so the call still succeeds.
  LOGFONTW font = ContextFont(dc);
  if (UiTextMetricsProvider* provider = gpProvider.load())
    *metrics = provider->MeasureFont(font);
  else
    *metrics = DefaultMetrics(font);
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT /*step*/,
                HBRUSH /*background*/, UINT flags) {
  UiDrawRecord record;
  record.op = UiDrawOp::kIcon;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    if (!gIcons.count(icon)) return FALSE;
    // A width or height of zero takes the icon's own, which DrawIcon relies on.
    record.rect = {x, y, x + (width ? width : icon->width), y + (height ? height : icon->height)};
    record.resourceId = icon->resourceId;
  }
  record.format = flags;
  Record(dc, record);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int /*sourceX*/,
            int /*sourceY*/, DWORD /*operation*/) {
  UiDrawRecord record;
  record.op = UiDrawOp::kBitmap;
  {
    std::lock_guard<std::mutex> lock(gGdiMutex);
    UiDeviceContext* s = FindContextLocked(source);
    if (!s || !FindContextLocked(dc)) return FALSE;
    // What is recorded is the id of the bitmap selected into the source, not pixels. Drawing done
    // in a memory source leaves no trace, since Record drops it.
    UiBitmap* bitmap = FindObjectLocked<UiBitmap>(s->bitmap);
    if (!bitmap) return FALSE;
    record.resourceId = bitmap->resourceId;
  }
  record.rect = {x, y, x + width, y + height};
  Record(dc, record);
  return TRUE;
}
