// Tests of the dialog layout tables, the control helpers and the fonts of the dialog file.
#include "uitext/dialog_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/registry_store.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/ui.h"
#include "testing/temp_dir.h"
#include "uitext/ini_font.h"
#include "uitext/ini_text.h"

namespace {

// The tests build on these values: 101 starts at 1, 1, 103 is the default push button, and the
// text of 104 has five characters.
constexpr ControlTemplate kControls[] = {
    {101, kClassStatic, u"keep", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 1, 1, 40, 15},
    {102, kClassButton, u"orig", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 1, 20, 40, 15},
    {103, kClassButton, u"orig", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 1, 40, 40, 15},
    {104, kClassEdit, u"hello", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 1, 60, 90, 21},
};
constexpr DialogTemplate kDialog = {900,       WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    0,         u"Template caption",
                                    30,        40,
                                    300,       200,
                                    kControls, std::size(kControls)};

// TRUE on WM_INITDIALOG leaves the initial focus to the system; FALSE leaves every other message
// to the default handling.
INT_PTR PlainProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Reads back the description a font was made from, so that tests can compare its height, weight,
// character set and face.
LOGFONTW FontOf(HFONT font) {
  LOGFONTW logFont{};
  GetObjectW(font, sizeof(logFont), &logFont);
  return logFont;
}

// A modeless dialog on the test's thread, with the installed English dialog file.
class DialogLayout : public RegistryTest {
 protected:
  // The install path is set before the dialog is made and any text is loaded. Without HARBRANE_BIN
  // the test is skipped while the handles are still null, which TearDown allows for.
  void SetUp() override {
    const char* bin = std::getenv("HARBRANE_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "HARBRANE_BIN is not set";
    std::u16string folder = WideFromUtf8(std::string(bin) + "/share/harbrane/en");
    ASSERT_EQ(SetInstallPath(folder), ERROR_SUCCESS);
    dialog_ = CreateDialogIndirectParamW(&kDialog, nullptr, PlainProc, 0);
    ASSERT_NE(dialog_, nullptr);
    // The two fonts differ in height, -12 against -9, so lfHeight alone tells which of them a
    // control has.
    font_ = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Layout Face");
    otherFont_ = CreateFontW(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Other");
  }
  void TearDown() override {
    // The window goes before the fonts, since its controls may still be using them.
    if (dialog_) DestroyWindow(dialog_);
    if (font_) DeleteObject(font_);
    if (otherFont_) DeleteObject(otherFont_);
    // Undoes the caption heights a test may have set, so that they don't reach the next test.
    ResetSystemMetrics();
    EXPECT_EQ(CountLiveWindows(), 0);
  }

  // Looks the expected text up in the same dialog file as ResizeDialog, so the tests need no copy
  // of the installed wording.
  static std::u16string DialogText(const char16_t* section, const char16_t* key) {
    char16_t text[kIniTextLength];
    LoadStringIni(kDialogIniFile, section, key, nullptr, text);
    return text;
  }
  // An id of 0 stands for the dialog itself, which is how the tests read its caption and topmost
  // state.
  UiSnapshot Snapshot(int id) const {
    UiSnapshot snapshot;
    GetUiSnapshot(id ? GetDlgItem(dialog_, id) : dialog_, &snapshot);
    return snapshot;
  }
  RECT WindowRect() const {
    RECT rect{};
    GetWindowRect(dialog_, &rect);
    return rect;
  }

  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  HFONT otherFont_ = nullptr;
};

TEST_F(DialogLayout, RowsMoveControlsAndSetFontAndTextAsTheirSectionAndKeySay) {
  // Gives 101 a font of its own beforehand; finding -9 afterwards shows that a row without a
  // section sent none.
  SendDlgItemMessageW(dialog_, 101, WM_SETFONT, reinterpret_cast<WPARAM>(otherFont_), FALSE);
  const DlgLayoutRow table[] = {
      {0, u"TITLE", u"ERROR", 0, 0, 599, 120},
      {101, nullptr, nullptr, 5, 6, 70, 20},     // moved only
      {102, u"BUTTON", nullptr, 7, 30, 88, 21},  // font only
      {103, u"BUTTON", u"BTN_RETRY", 100, 30, 88, 21},
      {999, u"BUTTON", u"OK", 1, 1, 1, 1},  // no such control: skipped
  };
  // The table ends with a row for a missing control, and the count includes the header.
  // kLayoutKeep leaves the header's 599 by 120 unused.
  ResizeDialog(dialog_, font_, table, int(std::size(table)), kLayoutKeep);

  EXPECT_EQ(Snapshot(0).text, DialogText(u"TITLE", u"ERROR"));
  UiSnapshot kept = Snapshot(101);
  EXPECT_EQ(kept.rect.left, 5);
  EXPECT_EQ(kept.rect.top, 6);
  EXPECT_EQ(kept.rect.right - kept.rect.left, 70);
  EXPECT_EQ(kept.rect.bottom - kept.rect.top, 20);
  EXPECT_EQ(kept.text, u"keep");
  EXPECT_EQ(kept.font.lfHeight, -9);

  UiSnapshot fontOnly = Snapshot(102);
  EXPECT_EQ(fontOnly.text, u"orig");
  EXPECT_EQ(fontOnly.font.lfHeight, -12);
  EXPECT_EQ(fontOnly.font.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(fontOnly.font.lfFaceName), u"Layout Face");

  UiSnapshot both = Snapshot(103);
  EXPECT_EQ(both.text, DialogText(u"BUTTON", u"BTN_RETRY"));
  // Two failed lookups would also compare equal, so the text must not be empty either.
  EXPECT_NE(both.text, u"");
  EXPECT_EQ(both.font.lfHeight, -12);
  EXPECT_EQ(both.rect.left, 100);
}

TEST_F(DialogLayout, HeaderWithoutSectionKeepsTheCaptionAndOtherModesKeepTheWindow) {
  RECT before = WindowRect();
  const DlgLayoutRow table[] = {{0, nullptr, nullptr, 0, 0, 599, 120}};
  // Mode 7 is neither kLayoutSize nor kLayoutPlace, so it takes the default branch and the
  // header's size is ignored.
  ResizeDialog(dialog_, font_, table, 1, 7);
  EXPECT_EQ(Snapshot(0).text, u"Template caption");
  RECT after = WindowRect();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(DialogLayout, ModeZeroSizesByTheCaptionHeightAndDropsTopmost) {
  struct Case {
    int caption;
    // The header's height of 120 counts on a 19-pixel caption: 19 leaves it at 120, 23 gives 120 +
    // 4 = 124, and 15 gives 120 - 4 = 116.
    int expectedHeight;
  } cases[] = {{19, 120}, {23, 124}, {15, 116}};
  for (const Case& c : cases) {
    SetSystemMetric(SM_CYCAPTION, c.caption);
    // Made topmost again in each round, because the ResizeDialog call of the round before has
    // cleared it; otherwise the check at the end would prove nothing.
    SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RECT before = WindowRect();
    // The position 500, 500 differs from the dialog's own, so a move by mistake would show.
    const DlgLayoutRow table[] = {{0, u"TITLE", u"ERROR", 500, 500, 599, 120}};
    ResizeDialog(dialog_, nullptr, table, 1, kLayoutSize);
    RECT after = WindowRect();
    EXPECT_EQ(after.bottom - after.top, c.expectedHeight) << c.caption;
    EXPECT_EQ(after.right - after.left, 599);
    EXPECT_EQ(after.left, before.left);  // the position is kept, the header's x, y unused
    EXPECT_EQ(after.top, before.top);
    EXPECT_FALSE(Snapshot(0).topmost);
  }
}

TEST_F(DialogLayout, ModeOnePlacesTheWindowAndOnlyTheLowByteCounts) {
  const DlgLayoutRow table[] = {{0, nullptr, nullptr, 12, 34, 300, 150}};
  // 0x100 | 1 is 0x101, and masking with 0xFF leaves 1, so the higher bit must not change the
  // mode. The edges then follow from the header: 12 + 300 = 312 and 34 + 150 = 184.
  ResizeDialog(dialog_, nullptr, table, 1, 0x100 | kLayoutPlace);
  RECT rect = WindowRect();
  EXPECT_EQ(rect.left, 12);
  EXPECT_EQ(rect.top, 34);
  EXPECT_EQ(rect.right, 312);
  EXPECT_EQ(rect.bottom, 184);
}

TEST_F(DialogLayout, ControlHelpers) {
  // AdjusteCharactersSize: the text's width in the font plus the extra, at the given height.
  HWND label = GetDlgItem(dialog_, 101);
  int width = AdjusteCharactersSize(label, font_, u"Measure me", 16, 18);
  // Measures the same text from the font's description, without going through the control, to get
  // the expected width.
  int textWidth = MeasureTextDefault(FontOf(font_), u"Measure me").cx;
  EXPECT_EQ(width, textWidth + 16);
  UiSnapshot sized = Snapshot(101);
  // The control still sits at 1, 1 from the template, as only its size may change.
  EXPECT_EQ(sized.rect.left, 1);
  EXPECT_EQ(sized.rect.top, 1);
  EXPECT_EQ(sized.rect.right - sized.rect.left, textWidth + 16);
  EXPECT_EQ(sized.rect.bottom - sized.rect.top, 18);

  // DisableButton: disabled, and no longer the default push button.
  DisableButton(dialog_, 103);
  UiSnapshot button = Snapshot(103);
  EXPECT_FALSE(button.enabled);
  // The button type is a value within the style's low bits, so it is masked out before comparing.
  EXPECT_EQ(button.info.style & BS_TYPEMASK, BS_PUSHBUTTON);

  // EditBox_SetFocus: focus and the whole text selected.
  EditBox_SetFocus(dialog_, 104);
  UiSnapshot edit = Snapshot(104);
  EXPECT_TRUE(edit.focused);
  EXPECT_EQ(edit.selectionStart, 0);
  // The selection ends at 5, the length of "hello", and not at the -1 that was sent.
  EXPECT_EQ(edit.selectionEnd, 5);
}

// These tests call CreateFontIni with a null window and a full path, so they need neither a dialog
// nor an install path.
class IniFont : public ::testing::Test {
 protected:
  // Puts the lines under the [FONT] section and returns the file's path; a second call in the same
  // test replaces the file.
  std::u16string WriteFonts(const std::string& lines) {
    std::ofstream(dir_.file("ZULDLG.INI")) << "[FONT]\n" << lines;
    return WideFromUtf8(dir_.file("ZULDLG.INI"));
  }
  TempDir dir_;
};

// A description reads face, height, character set, weight. The first three must be there and not
// empty for a font to be made, while the weight may be left out.
TEST_F(IniFont, DescriptionsAndTheirFonts) {
  std::u16string path = WriteFonts(
      "FULL=Tahoma,12,ANSI,BOLD\n"
      "JAPANESE=MS Gothic,9,SHIFTJIS,NORMAL\n"
      "NO_WEIGHT=Tahoma,14,GREEK\n"
      "UNKNOWN_WEIGHT=Tahoma,12,ANSI,HEAVYISH\n"
      "LOWER_CASE=Tahoma,12,ansi,bold\n"
      "UNKNOWN_CHARSET=Tahoma,12,KLINGON,LIGHT\n"
      "FACE_AND_HEIGHT=Tahoma,12\n"
      "FACE_ONLY=Tahoma\n"
      "NO_FACE=,12,ANSI\n"
      "EMPTY_CHARSET=Tahoma,12,\n");
  // The height comes out negated, so 12 in the file is -12, which asks for a character height and
  // not a cell height. An unknown character set gives 1, DEFAULT_CHARSET, and a missing or unknown
  // weight gives 0, FW_DONTCARE.
  struct Case {
    const char16_t* key;
    bool made;
    const char16_t* face;
    LONG height;
    BYTE charset;
    LONG weight;
  } cases[] = {
      {u"FULL", true, u"Tahoma", -12, 0, 700},
      {u"JAPANESE", true, u"MS Gothic", -9, 128, 400},
      {u"NO_WEIGHT", true, u"Tahoma", -14, 161, 0},
      {u"UNKNOWN_WEIGHT", true, u"Tahoma", -12, 0, 0},
      {u"LOWER_CASE", true, u"Tahoma", -12, 1, 0},  // names compare case-sensitively
      {u"UNKNOWN_CHARSET", true, u"Tahoma", -12, 1, 300},
      {u"FACE_AND_HEIGHT", false, nullptr, 0, 0, 0},
      {u"FACE_ONLY", false, nullptr, 0, 0, 0},
      {u"NO_FACE", false, nullptr, 0, 0, 0},
      {u"EMPTY_CHARSET", false, nullptr, 0, 0, 0},
      {u"MISSING", false, nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    HFONT font = CreateFontIni(nullptr, c.key, path.c_str());
    // The comparison is on whether a font was made at all; a mismatch ends the test, so the checks
    // below run only for cases that expect a font.
    ASSERT_EQ(font != nullptr, c.made) << Utf8FromWide(c.key);
    // Cases that expect no font have a null face, which must not reach the string comparison
    // below.
    if (!font) continue;
    LOGFONTW made = FontOf(font);
    EXPECT_EQ(std::u16string(made.lfFaceName), c.face) << Utf8FromWide(c.key);
    EXPECT_EQ(made.lfHeight, c.height) << Utf8FromWide(c.key);
    EXPECT_EQ(made.lfCharSet, c.charset) << Utf8FromWide(c.key);
    EXPECT_EQ(made.lfWeight, c.weight) << Utf8FromWide(c.key);
    EXPECT_EQ(made.lfItalic, 0);
    EXPECT_EQ(made.lfWidth, 0);
    // Each font made here belongs to the caller, so it is deleted before the next case.
    DeleteObject(font);
  }
  // A missing file gives no font either.
  EXPECT_EQ(CreateFontIni(nullptr, u"FULL", WideFromUtf8(dir_.file("NONE.INI")).c_str()), nullptr);
}

TEST_F(IniFont, TheInstalledDialogFilesDescribeTheirDefaultFont) {
  const char* bin = std::getenv("HARBRANE_BIN");
  if (!bin || !*bin) GTEST_SKIP() << "HARBRANE_BIN is not set";
  // Checks only that each language's DEFAULT entry yields a font, since face and size may differ
  // between languages.
  for (const char* language : {"en", "ja"}) {
    std::u16string path =
        WideFromUtf8(std::string(bin) + "/share/harbrane/" + language + "/ZULDLG.INI");
    HFONT font = CreateFontIni(nullptr, u"DEFAULT", path.c_str());
    EXPECT_NE(font, nullptr) << language;
    // A failed EXPECT_NE doesn't stop the loop, so the handle can still be null here.
    if (font) DeleteObject(font);
  }
}

}  // namespace
