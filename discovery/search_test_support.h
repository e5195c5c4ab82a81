// Test support of the search: a window that owns the search and keeps its server list as
// the search dialog does, and reads of that list.
#pragma once

#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <iterator>
#include <string>
#include <vector>

#include "core/spl_mem.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "platform/ui/ui.h"

namespace searchtest {

// What the owning window heard.
struct Heard {
  std::vector<int> kinds;  // of each socket message
  int deviceMessages = 0;  // telling of devices the discovery library reported on its thread
  int devices = 0;         // those devices, taken into the list
  int lanScoutEnds = 0;
  LPARAM lanScoutCode = -1;
};

inline INT_PTR SearchOwnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    HWND list = GetDlgItem(dialog, kServerListId);
    for (int column = 0; column < 4; ++column) {
      LVCOLUMNW info{};
      info.mask = LVCF_WIDTH;
      info.cx = 90;
      SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(column), LPARAM(&info));
    }
    return TRUE;
  }
  auto* heard = reinterpret_cast<Heard*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!heard) return FALSE;
  switch (message) {
    case WM_TOVSRCH_ASYNC: {
      BYTE reply[kReplyBufferSize];
      sockaddr_in from{};
      int kind = nsTovSrchMsgAsync(dialog, SOCKET(wParam), lParam, reply, &from);
      heard->kinds.push_back(kind);
      if (kind == kStandardReply) TovInsertPrintServers(dialog, reply, &from);
      if (kind == kExtendedReply) TovInsertPrintServersEx(dialog, reply, &from);
      return TRUE;
    }
    case WM_TOVSRCH_DEVICE:
      ++heard->deviceMessages;
      heard->devices += nsTovSrchMsgDevice(dialog);
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMLISTVIEW*>(lParam);
      if (header->hdr.code == LVN_DELETEITEM) FreeSplMem(reinterpret_cast<void*>(header->lParam));
      return FALSE;
    }
    case WM_LANSCOUT_END:
      ++heard->lanScoutEnds;
      heard->lanScoutCode = lParam;
      return TRUE;
    default:
      return FALSE;
  }
}

inline HWND CreateSearchOwner(Heard* heard) {
  static const ControlTemplate controls[] = {
      {kServerListId, kClassListView, nullptr,
       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED,
       0, 10, 10, 380, 130},
      {IDOK, kClassButton, u"OK", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 10, 150, 80, 21},
  };
  static const DialogTemplate dialog{201,      WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     0,        u"Search",
                                     0,        0,
                                     400,      200,
                                     controls, std::size(controls)};
  return CreateDialogIndirectParamW(&dialog, nullptr, SearchOwnerProc, LPARAM(heard));
}

// The records of the list's rows, in row order.
inline std::vector<PrintServerInfo> ListedServers(HWND owner) {
  HWND list = GetDlgItem(owner, kServerListId);
  std::vector<PrintServerInfo> servers;
  int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    if (PrintServerInfo* record = List_GetParam(list, row)) servers.push_back(*record);
  }
  return servers;
}

// The calling thread's own network namespace with its loopback interface up, so that the
// search's broadcasts from a dialog on this thread stay there.
inline bool EnterThreadNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = short(request.ifr_flags | IFF_UP);
  up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
  if (s >= 0) close(s);
  return up;
}

// A peer of the search on 127.0.0.1 port 1063 in the calling thread's namespace: a search
// INI whose broadcast list holds 127.0.0.1 sends it the requests. -1 when it can't bind.
inline int LoopbackSearchPeer() {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kSearchPort);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    close(s);
    s = -1;
  }
  return s;
}
// The INI line that sends the requests to that peer.
inline constexpr char kLoopbackBroadcastList[] = "[UserDefined]\nUDPCount=1\nUDP00=7f000001\n";

// Waits (up to realMs) for the search's request at the peer and gives its sender.
inline bool WaitForSearchRequest(int peer, sockaddr_in* from, int realMs) {
  pollfd entry{peer, POLLIN, 0};
  if (poll(&entry, 1, realMs) != 1) return false;
  BYTE request[kSearchRequestSize + 1];
  socklen_t length = sizeof(*from);
  return recvfrom(peer, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(from), &length) ==
         kSearchRequestSize;
}

inline int CountRows(HWND owner) {
  return int(SendMessageW(GetDlgItem(owner, kServerListId), LVM_GETITEMCOUNT, 0, 0));
}

}  // namespace searchtest
