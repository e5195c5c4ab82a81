// Fuzz target: a datagram received by the print-server search, taken as a reply and, when it
// is one, inserted into a server list as the search dialog does.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/spl_mem.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "platform/ui/ui.h"

namespace {

INT_PTR ListOwnerProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMLISTVIEW*>(lParam);
    if (header->hdr.code == LVN_DELETEITEM) FreeSplMem(reinterpret_cast<void*>(header->lParam));
  }
  return message == WM_INITDIALOG;
}

HWND ListOwner() {
  static const ControlTemplate controls[] = {
      {kServerListId, kClassListView, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
       0, 0, 0, 300, 100},
      {IDOK, kClassButton, u"OK", WS_CHILD | WS_VISIBLE, 0, 0, 110, 80, 21},
  };
  static const DialogTemplate dialog{201, WS_POPUP, 0,   u"",      0,
                                     0,   320,      140, controls, std::size(controls)};
  static HWND owner = [] {
    HWND made = CreateDialogIndirectParamW(&dialog, nullptr, ListOwnerProc, 0);
    HWND list = GetDlgItem(made, kServerListId);
    for (int column = 0; column < 4; ++column) {
      LVCOLUMNW info{};
      info.mask = LVCF_WIDTH;
      info.cx = 80;
      SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(column), LPARAM(&info));
    }
    return made;
  }();
  return owner;
}

}  // namespace

// The first byte picks the sender's family and whether the list starts empty; the rest is
// the datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kReplyBufferSize + 2) return 0;
  HWND owner = ListOwner();
  if (data[0] & 0x80) SendMessageW(GetDlgItem(owner, kServerListId), LVM_DELETEALLITEMS, 0, 0);
  sockaddr_in from{};
  from.sin_family = (data[0] & 1) ? AF_INET : AF_UNSPEC;
  from.sin_port = htons(kSearchPort);
  BYTE reply[kReplyBufferSize];
  int kind = TakeSearchReply(data + 1, int(size - 1), reply);
  if (kind == kStandardReply) TovInsertPrintServers(owner, reply, &from);
  if (kind == kExtendedReply) TovInsertPrintServersEx(owner, reply, &from);
  return 0;
}
