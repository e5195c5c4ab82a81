// Tests of combo boxes, sorted list boxes and list views (report view, item data, states,
// sorting, deletion notices, owner-drawn rows).
#include <atomic>
#include <iterator>

#include "platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

constexpr int kCombo = 801;
constexpr int kDropDown = 802;
constexpr int kList = 803;
const ControlTemplate kChoiceControls[] = {
    {kCombo, kClassComboBox, nullptr, kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 10, 10, 120, 100},
    {kDropDown, kClassComboBox, nullptr, kChild | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 0, 10, 40,
     120, 100},
    {kList, kClassListBox, nullptr, kChild | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 0, 140, 10, 120,
     100},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 140, 80, 21},
};
const DialogTemplate kChoiceDialog{
    360, kDialogStyle, 0, u"Choices", 0, 0, 300, 200, kChoiceControls, std::size(kChoiceControls)};

class Lists : public UiTest {};

TEST_F(Lists, ComboBoxesAndSortedListBox) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return -1;
    for (const char16_t* language : {u"English", u"Deutsch", u"Japanese"})
      SendDlgItemMessageW(dialog, kCombo, CB_ADDSTRING, 0, LPARAM(language));
    for (const char16_t* name : {u"pear", u"Apple", u"banana", u"apple2"})
      SendDlgItemMessageW(dialog, kList, LB_ADDSTRING, 0, LPARAM(name));
    for (const char16_t* name : {u"b@x", u"A@x"})
      SendDlgItemMessageW(dialog, kDropDown, CB_ADDSTRING, 0, LPARAM(name));
    SendDlgItemMessageW(dialog, kCombo, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(dialog, kDropDown, CB_LIMITTEXT, 5, 0);
    return -1;
  };
  ModalThread modal(&kChoiceDialog, &recorder);
  HWND dialog = robot.WaitForDialog(360);
  ASSERT_NE(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, kCombo);
  HWND list = GetDlgItem(dialog, kList);

  // A combo box without CBS_SORT keeps the order of adding; the current item is its text.
  EXPECT_EQ(robot.Items(dialog, kCombo),
            (std::vector<std::u16string>{u"English", u"Deutsch", u"Japanese"}));
  EXPECT_EQ(robot.Text(dialog, kCombo), u"Deutsch");
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"japanese")), 2);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"Japan")), CB_ERR);
  char16_t text[32];
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0), 7);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, LPARAM(text)), 7);
  EXPECT_EQ(std::u16string(text), u"English");
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 9, LPARAM(text)), CB_ERR);
  SendMessageW(combo, CB_SETITEMDATA, 2, 0x411);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 0x411);
  EXPECT_TRUE(robot.Select(dialog, kCombo, 2));
  EXPECT_EQ(robot.SelectedIndex(dialog, kCombo), 2);
  EXPECT_EQ(robot.Text(dialog, kCombo), u"Japanese");
  EXPECT_EQ(recorder.CountCommand(kCombo, CBN_SELCHANGE), 1);
  EXPECT_TRUE(robot.Select(dialog, kCombo, 2));  // the same item again: no change
  EXPECT_EQ(recorder.CountCommand(kCombo, CBN_SELCHANGE), 1);

  // A sorted drop-down: case-insensitive order, typing in its field within the limit.
  EXPECT_EQ(robot.Items(dialog, kDropDown), (std::vector<std::u16string>{u"A@x", u"b@x"}));
  EXPECT_TRUE(robot.Type(dialog, kDropDown, u"b@xyz"));
  EXPECT_EQ(robot.Text(dialog, kDropDown), u"b@xyz");
  EXPECT_TRUE(robot.Type(dialog, kDropDown, u"!"));
  EXPECT_EQ(robot.Text(dialog, kDropDown), u"b@xyz");
  EXPECT_EQ(recorder.CountCommand(kDropDown, CBN_EDITCHANGE), 5);
  EXPECT_EQ(robot.SelectedIndex(dialog, kDropDown), -1);

  // A sorted list box.
  EXPECT_EQ(robot.Items(dialog, kList),
            (std::vector<std::u16string>{u"Apple", u"apple2", u"banana", u"pear"}));
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"BANANA")), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(robot.Select(dialog, kList, 3));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(recorder.CountCommand(kList, LBN_SELCHANGE), 1);
  EXPECT_TRUE(robot.DoubleClick(dialog, kList, 1));
  EXPECT_EQ(recorder.CountCommand(kList, LBN_DBLCLK), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 1, 0), 6);
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);  // the selected entry moved up
  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"Cherry")), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_TRUE(robot.Items(dialog, kList).empty());

  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

// A row's record: counts itself when freed through LVN_DELETEITEM.
struct Server {
  int number;
  std::atomic<int>* freed;
};

constexpr int kServers = 333;
constexpr DWORD kReport = kChild | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;

void AddServers(HWND list, std::atomic<int>* freed) {
  const char16_t* columns[] = {u"IP address", u"Name", u"MAC address"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT,
                     LVCFMT_LEFT,
                     90,
                     const_cast<LPWSTR>(columns[i]),
                     0,
                     i,
                     0,
                     0};
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&column));
  }
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const char16_t* addresses[] = {u"10.0.0.2", u"9.255.255.255", u"192.168.0.7"};
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(addresses[i]);
    item.lParam = LPARAM(new Server{i, freed});
    int row = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
    std::u16string name = u"srv" + std::u16string(1, char16_t(u'A' + i));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = name.data();
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&sub));
  }
}

INT_PTR FreeServers(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_DELETEITEM) {
    auto* server = reinterpret_cast<Server*>(reinterpret_cast<NMLISTVIEW*>(lParam)->lParam);
    ++*server->freed;
    delete server;
  }
  return -1;
}

int CompareDescending(LPARAM a, LPARAM b, LPARAM order) {
  return (reinterpret_cast<Server*>(b)->number - reinterpret_cast<Server*>(a)->number) * int(order);
}

TEST_F(Lists, ListViewRowsDataStatesSortingAndDeletion) {
  struct Case {
    DWORD style;
    bool single;
  } cases[] = {{kReport, false}, {kReport | LVS_SINGLESEL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.single ? "single" : "multiple");
    const ControlTemplate controls[] = {
        {kServers, kClassListView, nullptr, c.style, 0, 12, 10, 379, 137},
        {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 160, 80, 21},
    };
    const DialogTemplate dialogTemplate{370, kDialogStyle, 0,   u"Servers", 0,
                                        0,   420,          220, controls,   2};
    std::atomic<int> freed{0};
    UiRobot robot(5000);
    Recorder recorder;
    recorder.handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      if (message == WM_INITDIALOG) AddServers(GetDlgItem(dialog, kServers), &freed);
      return FreeServers(dialog, message, wParam, lParam);
    };
    ModalThread modal(&dialogTemplate, &recorder);
    HWND dialog = robot.WaitForDialog(370);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, kServers);

    UiSnapshot snapshot = robot.Snapshot(dialog, kServers);
    ASSERT_EQ(snapshot.columns.size(), 3u);
    EXPECT_EQ(snapshot.columns[2].text, u"MAC address");
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 90);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
    EXPECT_EQ(robot.Row(dialog, kServers, 1),
              (std::vector<std::u16string>{u"9.255.255.255", u"srvB", u""}));
    char16_t text[32];
    LVITEMW get{};
    get.iSubItem = 1;
    get.pszText = text;
    get.cchTextMax = 32;
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 2, LPARAM(&get)), 4);
    EXPECT_EQ(std::u16string(text), u"srvC");
    LVITEMW data{};
    data.mask = LVIF_PARAM;
    data.iItem = 2;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&data)));
    EXPECT_EQ(reinterpret_cast<Server*>(data.lParam)->number, 2);
    LVFINDINFOW find{LVFI_PARAM, nullptr, data.lParam, {}, 0};
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)), 2);

    // States set by the program, with LVN_ITEMCHANGED.
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, LPARAM(&state));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(recorder.CountNotification(LVN_ITEMCHANGED), 1);

    // Sorting by the records, descending: the rows follow their data.
    EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMS, 1, LPARAM(CompareDescending)));
    EXPECT_EQ(robot.Items(dialog, kServers),
              (std::vector<std::u16string>{u"192.168.0.7", u"9.255.255.255", u"10.0.0.2"}));
    EXPECT_EQ(robot.SelectedRows(dialog, kServers), std::vector<int>{1});

    // A click selects one row; Ctrl adds to the selection unless the list is single-selection.
    EXPECT_TRUE(robot.Select(dialog, kServers, 0));
    EXPECT_EQ(robot.SelectedRows(dialog, kServers), std::vector<int>{0});
    EXPECT_EQ(robot.FocusedRow(dialog, kServers), 0);
    EXPECT_EQ(recorder.CountNotification(NM_CLICK), 1);
    EXPECT_TRUE(robot.Select(dialog, kServers, 2, MK_CONTROL));
    EXPECT_EQ(robot.SelectedRows(dialog, kServers),
              (c.single ? std::vector<int>{2} : std::vector<int>{0, 2}));
    EXPECT_EQ(robot.FocusedRow(dialog, kServers), 2);
    EXPECT_TRUE(robot.Select(dialog, kServers, 0, MK_SHIFT));
    EXPECT_EQ(robot.SelectedRows(dialog, kServers),
              (c.single ? std::vector<int>{0} : std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(robot.DoubleClick(dialog, kServers, 1));
    EXPECT_EQ(recorder.CountNotification(NM_DBLCLK), 1);
    EXPECT_TRUE(robot.ClickColumn(dialog, kServers, 2));
    EXPECT_EQ(recorder.CountNotification(LVN_COLUMNCLICK), 1);

    // Deleting one row, then all: each record is freed once.
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(recorder.CountNotification(LVN_DELETEALLITEMS), 1);

    // Rows left when the dialog goes are freed too.
    AddServers(list, &freed);
    EXPECT_TRUE(robot.Click(dialog, IDOK));
    EXPECT_EQ(modal.Result(), IDOK);
    EXPECT_EQ(freed, 6);
  }
}

// Rows of 20 pixels: the list asks while it is made, before WM_INITDIALOG.
INT_PTR MeasuringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
    return TRUE;
  }
  return RecordingProc(dialog, message, wParam, lParam);
}

// Paints each row: the background by its state, then the first column's text.
INT_PTR DrawRow(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_DRAWITEM) return -1;
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  char16_t text[64];
  LVITEMW get{};
  get.pszText = text;
  get.cchTextMax = 64;
  SendMessageW(item->hwndItem, LVM_GETITEMTEXTW, item->itemID, LPARAM(&get));
  RECT box = item->rcItem;
  if (auto images = reinterpret_cast<HIMAGELIST>(
          SendMessageW(item->hwndItem, LVM_GETIMAGELIST, LVSIL_SMALL, 0))) {
    ImageList_Draw(images, 0, item->hDC, box.left + 2, box.top + 2, ILD_TRANSPARENT);
    box.left += 18;
  }
  box.left += 2;
  DrawTextW(item->hDC, text, -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  return TRUE;
}

TEST_F(Lists, OwnerDrawnRowsAreRecordedAsDisplayLists) {
  const ControlTemplate controls[] = {
      {kServers, kClassListView, nullptr, kReport | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, 0, 12, 10,
       379, 137},
      {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 160, 80, 21},
  };
  const DialogTemplate dialogTemplate{371, kDialogStyle, 0, u"Drawn", 0, 0, 420, 220, controls, 2};
  std::atomic<int> freed{0};
  UiRobot robot(5000);
  Recorder recorder;
  static const uint32_t kPixels[16 * 16] = {};
  HICON icon = CreateIconFromImage(ImageData{16, 16, kPixels}, 16, 16, 117);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR4 | ILC_MASK, 1, 0);
  EXPECT_EQ(ImageList_AddIcon(images, icon), 0);
  EXPECT_EQ(ImageList_GetImageCount(images), 1);
  recorder.handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      AddServers(GetDlgItem(dialog, kServers), &freed);
      SendDlgItemMessageW(dialog, kServers, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
    }
    INT_PTR drawn = DrawRow(dialog, message, wParam, lParam);
    return drawn != -1 ? drawn : FreeServers(dialog, message, wParam, lParam);
  };
  ModalThread modal(&dialogTemplate, &recorder, nullptr, MeasuringProc);
  HWND dialog = robot.WaitForDialog(371);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(robot.Select(dialog, kServers, 1));
  EXPECT_EQ(robot.Snapshot(dialog, kServers).rowHeight, 20);
  std::vector<UiDrawRecord> records = robot.DisplayList(dialog, kServers);
  ASSERT_EQ(records.size(), 9u);  // a fill, the small image and a text per row
  const char16_t* texts[] = {u"10.0.0.2", u"9.255.255.255", u"192.168.0.7"};
  int header = records[0].rect.top;
  for (int row = 0; row < 3; ++row) {
    const UiDrawRecord& fill = records[size_t(row) * 3];
    const UiDrawRecord& image = records[size_t(row) * 3 + 1];
    const UiDrawRecord& text = records[size_t(row) * 3 + 2];
    EXPECT_EQ(image.op, UiDrawOp::kImage);
    EXPECT_EQ(image.resourceId, 117);
    EXPECT_EQ(image.item, row);
    EXPECT_EQ(image.rect.right - image.rect.left, 16);
    EXPECT_EQ(fill.op, UiDrawOp::kFillRect);
    EXPECT_EQ(fill.item, row);
    EXPECT_EQ(fill.rect.top, header + row * 20);
    EXPECT_EQ(fill.rect.bottom - fill.rect.top, 20);
    EXPECT_EQ(fill.rect.right, 270);  // three columns of 90
    EXPECT_EQ(fill.color, GetSysColor(row == 1 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    EXPECT_EQ(text.op, UiDrawOp::kText);
    EXPECT_EQ(text.text, texts[row]);
    EXPECT_EQ(text.color, GetSysColor(row == 1 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    EXPECT_EQ(text.format, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  // A new selection repaints the rows.
  EXPECT_TRUE(robot.Select(dialog, kServers, 2));
  records = robot.DisplayList(dialog, kServers);
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[3].color, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(records[6].color, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
  EXPECT_EQ(freed, 3);
  EXPECT_TRUE(ImageList_Destroy(images));
  EXPECT_TRUE(DestroyIcon(icon));
}

}  // namespace
