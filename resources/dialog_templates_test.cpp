// Tests of the dialog templates: every dialog is there, and the controls that the dialog code
// addresses exist with the class and styles it relies on.
#include "resources/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "resources/images.h"

namespace {

constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD kComboTypeMask = 0x3;
constexpr DWORD kListViewTypeMask = 0x3;

enum class Kind {
  kText,
  kIcon,
  kPicture,
  kPainted,  // an owner-drawn static
  kLine,
  kGroup,
  kPush,
  kDefPush,
  kCheck,
  kRadio,
  kEdit,
  kPassword,
  kMultiLine,
  kDropDown,
  kDropList,
  kSortedList,
  kReport,
  kTab,
  kUpDown,
};

bool IsClass(const ControlTemplate& control, const char16_t* name) {
  return control.className && std::u16string_view(control.className) == name;
}

bool HasKind(const ControlTemplate& control, Kind kind) {
  DWORD staticType = control.style & kStaticTypeMask;
  DWORD buttonType = control.style & BS_TYPEMASK;
  bool isStatic = IsClass(control, kClassStatic);
  bool isButton = IsClass(control, kClassButton);
  bool isEdit = IsClass(control, kClassEdit);
  bool isCombo = IsClass(control, kClassComboBox);
  switch (kind) {
    case Kind::kText:
      return isStatic && staticType <= SS_RIGHT;
    case Kind::kIcon:
      return isStatic && staticType == SS_ICON;
    case Kind::kPicture:
      return isStatic && staticType == SS_BITMAP;
    case Kind::kPainted:
      return isStatic && staticType == SS_OWNERDRAW;
    case Kind::kLine:
      return isStatic && staticType == SS_ETCHEDHORZ;
    case Kind::kGroup:
      return isButton && buttonType == BS_GROUPBOX;
    case Kind::kPush:
      return isButton && (buttonType == BS_PUSHBUTTON || buttonType == BS_DEFPUSHBUTTON);
    case Kind::kDefPush:
      return isButton && buttonType == BS_DEFPUSHBUTTON;
    case Kind::kCheck:
      return isButton && (buttonType == BS_AUTOCHECKBOX || buttonType == BS_CHECKBOX);
    case Kind::kRadio:
      return isButton && (buttonType == BS_AUTORADIOBUTTON || buttonType == BS_RADIOBUTTON);
    case Kind::kEdit:
      return isEdit && !(control.style & (ES_PASSWORD | ES_MULTILINE));
    case Kind::kPassword:
      return isEdit && (control.style & ES_PASSWORD);
    case Kind::kMultiLine:
      return isEdit && (control.style & ES_MULTILINE);
    case Kind::kDropDown:
      return isCombo && (control.style & kComboTypeMask) == CBS_DROPDOWN;
    case Kind::kDropList:
      return isCombo && (control.style & kComboTypeMask) == CBS_DROPDOWNLIST;
    case Kind::kSortedList:
      return IsClass(control, kClassListBox) && (control.style & LBS_SORT);
    case Kind::kReport:
      return IsClass(control, kClassListView) && (control.style & kListViewTypeMask) == LVS_REPORT;
    case Kind::kTab:
      return IsClass(control, kClassTabControl);
    case Kind::kUpDown:
      return IsClass(control, kClassUpDown);
  }
  return false;
}

bool IsFocusable(const ControlTemplate& control) {
  if (IsClass(control, kClassStatic)) return false;
  if (IsClass(control, kClassButton)) return (control.style & BS_TYPEMASK) != BS_GROUPBOX;
  return !IsClass(control, kClassUpDown);
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, WORD id) {
  for (size_t i = 0; i < dialog.controlCount; ++i) {
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  }
  return nullptr;
}

bool IsPage(WORD id) {
  return (id >= 206 && id <= 219) || id == 223 || id == 224 || id == 231 || id == 232;
}

constexpr int kCaptionHeight = 19;

struct ControlCase {
  WORD dialog;
  WORD id;
  Kind kind;
  DWORD mustHave = 0;  // further style bits the code relies on
  DWORD mustLack = 0;
};

constexpr DWORD kListStyles = LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;

// The controls each dialog's code addresses, with what it expects of them.
constexpr ControlCase kControlCases[] = {
    // Wizard frame and its pages.
    {200, 234, Kind::kPicture},
    {200, 236, Kind::kLine},
    {200, 278, Kind::kPush},
    {200, 279, Kind::kDefPush},
    {200, 2, Kind::kPush},
    {206, 292, Kind::kRadio, WS_GROUP},
    {206, 290, Kind::kRadio},
    {206, 291, Kind::kRadio},
    {206, 293, Kind::kRadio},
    {206, 234, Kind::kText},
    {207, 313, Kind::kEdit},
    {207, 329, Kind::kDropDown},
    {207, 240, Kind::kText},
    {207, 242, Kind::kText},
    {207, 316, Kind::kEdit, ES_NUMBER},
    {207, 281, Kind::kPush},
    {209, 314, Kind::kEdit},
    {210, 313, Kind::kEdit, ES_READONLY},
    {210, 315, Kind::kEdit, ES_READONLY},
    {210, 314, Kind::kEdit, ES_READONLY},
    {211, 313, Kind::kEdit, ES_READONLY},
    {211, 316, Kind::kEdit, ES_READONLY},
    {211, 314, Kind::kEdit, ES_READONLY},
    {212, 294, Kind::kRadio, WS_GROUP},
    {212, 295, Kind::kRadio},
    {213, 234, Kind::kText},
    {213, 296, Kind::kRadio, WS_GROUP},
    {213, 297, Kind::kRadio},
    {213, 272, Kind::kGroup},
    {213, 244, Kind::kText},
    {213, 317, Kind::kEdit},
    {213, 242, Kind::kText},
    {213, 316, Kind::kEdit},
    {214, 318, Kind::kEdit},
    {214, 246, Kind::kIcon, 0, WS_VISIBLE},
    {214, 247, Kind::kText, 0, WS_VISIBLE},
    {215, 318, Kind::kEdit, ES_READONLY},
    {215, 319, Kind::kEdit, ES_READONLY},
    {215, 314, Kind::kEdit, ES_READONLY},
    {216, 250, Kind::kText},
    {216, 251, Kind::kText},
    {216, 252, Kind::kText},
    {216, 253, Kind::kText},
    {217, 314, Kind::kEdit},
    {217, 320, Kind::kEdit},
    {217, 321, Kind::kEdit},
    {217, 285, Kind::kPush},
    {217, 286, Kind::kPush},
    {218, 322, Kind::kEdit},
    {218, 314, Kind::kEdit},
    {218, 281, Kind::kPush},
    {218, 299, Kind::kCheck},
    {218, 300, Kind::kCheck},
    {218, 286, Kind::kPush},
    {219, 301, Kind::kCheck},
    {219, 273, Kind::kGroup},
    {219, 257, Kind::kText},
    {219, 311, Kind::kEdit},
    {219, 239, Kind::kText},
    {219, 312, Kind::kPassword},
    {219, 302, Kind::kCheck},
    {219, 274, Kind::kGroup},
    {219, 323, Kind::kEdit, ES_NUMBER},
    {219, 258, Kind::kText},
    {219, 286, Kind::kPush},
    // Prompts shown while printing.
    {203, 237, Kind::kIcon},
    {203, 234, Kind::kText},
    {203, 311, Kind::kEdit},
    {203, 312, Kind::kPassword},
    {203, 1, Kind::kDefPush},
    {203, 2, Kind::kPush},
    {204, 284, Kind::kPush},
    {204, 2, Kind::kPush},
    {204, 234, Kind::kText},
    {204, 240, Kind::kIcon},
    {205, 6, Kind::kPush},
    {205, 7, Kind::kPush},
    {205, 298, Kind::kCheck},
    {205, 241, Kind::kIcon},
    {205, 234, Kind::kText},
    {205, 242, Kind::kText, 0, WS_VISIBLE},
    {233, 320, Kind::kEdit},
    {233, 322, Kind::kEdit},
    {233, 327, Kind::kEdit},
    {233, 328, Kind::kMultiLine},
    {233, 306, Kind::kCheck},
    {233, 1, Kind::kPush},
    {233, 2, Kind::kPush},
    // Configuration dialogs and the About box.
    {220, 324, Kind::kEdit, ES_NUMBER},
    {220, 337, Kind::kUpDown, UDS_SETBUDDYINT},
    {220, 287, Kind::kPush},
    {220, 1, Kind::kDefPush},
    {220, 2, Kind::kPush},
    {221, 324, Kind::kEdit},
    {221, 337, Kind::kUpDown},
    {221, 316, Kind::kEdit, ES_NUMBER},
    {221, 287, Kind::kPush},
    {222, 338, Kind::kTab},
    {222, 288, Kind::kPush, WS_DISABLED},
    {222, 1, Kind::kDefPush},
    {222, 2, Kind::kPush},
    {223, 318, Kind::kEdit},
    {223, 324, Kind::kEdit},
    {223, 337, Kind::kUpDown},
    {223, 261, Kind::kText},
    {223, 303, Kind::kCheck},
    {223, 272, Kind::kGroup},
    {223, 317, Kind::kEdit},
    {223, 316, Kind::kEdit},
    {223, 287, Kind::kPush},
    {223, 289, Kind::kPush},
    {224, 304, Kind::kCheck},
    {224, 275, Kind::kGroup},
    {224, 311, Kind::kEdit},
    {224, 312, Kind::kPassword},
    {225, 305, Kind::kCheck},
    {225, 276, Kind::kGroup},
    {225, 325, Kind::kEdit, ES_NUMBER},
    {225, 337, Kind::kUpDown},
    {225, 263, Kind::kText},
    {225, 277, Kind::kGroup},
    {225, 331, Kind::kDropList},
    {225, 1, Kind::kPush},
    {225, 2, Kind::kPush},
    {226, 260, Kind::kPainted},
    {226, 1, Kind::kDefPush},
    {227, 265, Kind::kText},
    {230, 338, Kind::kTab},
    {230, 288, Kind::kPush, WS_DISABLED},
    {231, 322, Kind::kEdit},
    {231, 320, Kind::kEdit},
    {231, 321, Kind::kEdit},
    {231, 299, Kind::kCheck},
    {231, 300, Kind::kCheck},
    {231, 287, Kind::kPush},
    {232, 301, Kind::kCheck},
    {232, 311, Kind::kEdit},
    {232, 312, Kind::kPassword},
    {232, 302, Kind::kCheck},
    {232, 323, Kind::kEdit, ES_NUMBER},
    {232, 258, Kind::kText},
    {232, 332, Kind::kDropList},
    // Discovery dialogs.
    {201, 333, Kind::kReport, LVS_SINGLESEL | kListStyles},
    {201, 330, Kind::kDropList},
    {201, 249, Kind::kText},
    {201, 280, Kind::kPush},
    {201, 281, Kind::kPush},
    {201, 1, Kind::kPush},
    {201, 2, Kind::kPush},
    {202, 235, Kind::kPicture},
    {202, 307, Kind::kEdit, ES_NUMBER},
    {202, 308, Kind::kEdit, ES_NUMBER},
    {202, 309, Kind::kEdit, ES_NUMBER},
    {202, 310, Kind::kEdit, ES_NUMBER},
    {202, 282, Kind::kDefPush},
    {202, 283, Kind::kPush},
    {202, 334, Kind::kSortedList},
    {202, 236, Kind::kLine},
    {228, 335, Kind::kReport, kListStyles, LVS_SINGLESEL},
    {228, 280, Kind::kPush},
    {228, 281, Kind::kPush},
    {228, 1, Kind::kPush},
    {228, 2, Kind::kPush},
    {229, 313, Kind::kEdit},
    {229, 326, Kind::kEdit},
    {229, 282, Kind::kPush},
    {229, 283, Kind::kPush},
    {229, 236, Kind::kReport, LVS_SINGLESEL | kListStyles},
    {229, 1, Kind::kPush},
    {229, 2, Kind::kPush},
};

TEST(DialogTemplatesTest, EveryIdFrom200To233IsPresentAndNoOther) {
  for (WORD id = 200; id <= 233; ++id) {
    const DialogTemplate* dialog = FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr) << id;
    EXPECT_EQ(dialog->id, id);
    EXPECT_NE(dialog->controls, nullptr) << id;
    EXPECT_GT(dialog->controlCount, 0u) << id;
    EXPECT_GT(dialog->width, 0) << id;
    EXPECT_GT(dialog->height, 0) << id;
  }
  EXPECT_EQ(FindDialogTemplate(199), nullptr);
  EXPECT_EQ(FindDialogTemplate(234), nullptr);
  EXPECT_EQ(FindDialogTemplate(0), nullptr);
}

TEST(DialogTemplatesTest, ControlsTheCodeAddressesHaveTheirClassAndStyles) {
  for (const ControlCase& c : kControlCases) {
    const DialogTemplate* dialog = FindDialogTemplate(c.dialog);
    ASSERT_NE(dialog, nullptr) << c.dialog;
    const ControlTemplate* control = FindControl(*dialog, c.id);
    ASSERT_NE(control, nullptr) << "dialog " << c.dialog << " lacks control " << c.id;
    EXPECT_TRUE(HasKind(*control, c.kind))
        << "dialog " << c.dialog << " control " << c.id << " kind " << int(c.kind);
    EXPECT_EQ(control->style & c.mustHave, c.mustHave) << c.dialog << "/" << c.id;
    EXPECT_EQ(control->style & c.mustLack, 0u) << c.dialog << "/" << c.id;
    EXPECT_EQ(control->style & WS_CHILD, WS_CHILD) << c.dialog << "/" << c.id;
  }
}

TEST(DialogTemplatesTest, ControlIdsAreUniqueWithinADialog) {
  for (WORD id = 200; id <= 233; ++id) {
    const DialogTemplate* dialog = FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr);
    std::set<WORD> seen;
    for (size_t i = 0; i < dialog->controlCount; ++i) {
      WORD control = dialog->controls[i].id;
      if (control == 0xFFFF) continue;
      EXPECT_TRUE(seen.insert(control).second) << "dialog " << id << " repeats " << control;
    }
  }
}

TEST(DialogTemplatesTest, PagesAreChildTemplatesAndDialogsArePopups) {
  constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  for (WORD id = 200; id <= 233; ++id) {
    const DialogTemplate* dialog = FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr);
    if (IsPage(id)) {
      EXPECT_EQ(dialog->style & (WS_CHILD | DS_CONTROL), WS_CHILD | DS_CONTROL) << id;
      EXPECT_EQ(dialog->style & (WS_POPUP | WS_CAPTION), 0u) << id;
    } else if (id == 227) {
      // The help pop-up is a bare window sized to its text.
      EXPECT_EQ(dialog->style & (WS_POPUP | WS_CHILD), WS_POPUP);
      EXPECT_NE(dialog->style & WS_CAPTION, WS_CAPTION);
    } else {
      EXPECT_EQ(dialog->style & kPopup, kPopup) << id;
      EXPECT_EQ(dialog->style & WS_CHILD, 0u) << id;
      ASSERT_NE(dialog->caption, nullptr) << id;
      EXPECT_FALSE(std::u16string_view(dialog->caption).empty()) << id;
    }
  }
}

TEST(DialogTemplatesTest, ControlsLieInsideTheClientArea) {
  for (WORD id = 200; id <= 233; ++id) {
    const DialogTemplate* dialog = FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr);
    bool captioned = (dialog->style & WS_CAPTION) == WS_CAPTION;
    int clientHeight = dialog->height - (captioned ? kCaptionHeight : 0);
    for (size_t i = 0; i < dialog->controlCount; ++i) {
      const ControlTemplate& c = dialog->controls[i];
      if (!(c.style & WS_VISIBLE) && !c.text) continue;  // holds data, never shown
      EXPECT_GE(c.x, 0) << id << "/" << c.id;
      EXPECT_GE(c.y, 0) << id << "/" << c.id;
      EXPECT_GT(c.width, 0) << id << "/" << c.id;
      EXPECT_GT(c.height, 0) << id << "/" << c.id;
      EXPECT_LE(c.x + c.width, dialog->width) << id << "/" << c.id;
      EXPECT_LE(c.y + c.height, clientHeight) << id << "/" << c.id;
    }
  }
}

TEST(DialogTemplatesTest, KeyboardNavigationStylesAreConsistent) {
  for (WORD id = 200; id <= 233; ++id) {
    const DialogTemplate* dialog = FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr);
    int defaults = 0;
    bool inRadioRun = false;
    bool afterRadioRun = false;
    for (size_t i = 0; i < dialog->controlCount; ++i) {
      const ControlTemplate& c = dialog->controls[i];
      bool focusable = IsFocusable(c);
      EXPECT_EQ((c.style & WS_TABSTOP) != 0, focusable) << id << "/" << c.id;
      if (HasKind(c, Kind::kDefPush)) ++defaults;
      // A radio group starts with WS_GROUP, and the next focusable control ends it.
      bool radio = HasKind(c, Kind::kRadio);
      if (radio && !inRadioRun) {
        EXPECT_TRUE(c.style & WS_GROUP) << id << "/" << c.id;
      }
      if (!radio && focusable && afterRadioRun) {
        EXPECT_TRUE(c.style & WS_GROUP) << id << "/" << c.id;
        afterRadioRun = false;
      }
      if (radio) afterRadioRun = true;
      inRadioRun = radio || (inRadioRun && !focusable);
    }
    EXPECT_LE(defaults, 1) << id;
  }
}

// "#<id>" texts of icon and picture statics name images the resources hold.
TEST(DialogTemplatesTest, ImageStaticsNameExistingImages) {
  int images = 0;
  for (WORD id = 200; id <= 233; ++id) {
    const DialogTemplate* dialog = FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr);
    for (size_t i = 0; i < dialog->controlCount; ++i) {
      const ControlTemplate& c = dialog->controls[i];
      bool icon = HasKind(c, Kind::kIcon);
      if (!icon && !HasKind(c, Kind::kPicture)) continue;
      ASSERT_NE(c.text, nullptr) << id << "/" << c.id;
      std::u16string_view name(c.text);
      ASSERT_GE(name.size(), 2u);
      ASSERT_EQ(name[0], u'#') << id << "/" << c.id;
      WORD image = 0;
      for (char16_t digit : name.substr(1)) {
        ASSERT_TRUE(digit >= u'0' && digit <= u'9') << id << "/" << c.id;
        image = WORD(image * 10 + (digit - u'0'));
      }
      EXPECT_NE(icon ? FindIcon(image) : FindBitmap(image), nullptr) << id << "/" << c.id;
      ++images;
    }
  }
  // The wizard picture, the address frame, the URL check and three prompts (the About panel
  // paints its picture itself).
  EXPECT_EQ(images, 6);
}

}  // namespace
