// The print-server search: module state, the search INI, the sockets, the requests, the
// replies and the discovery list library's channel.
#include "discovery/search_protocol.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/registry_store.h"
#include "discovery/discovery_library.h"
#include "discovery/search_list.h"
#include "platform/async_select.h"
#include "platform/codepage.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/socket_calls.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/ui/ui_window.h"

char16_t szAppIniFilename[kSearchPathSize] = u"CONFIG.INI";
char16_t szLanScoutPathname[kSearchPathSize] = u"LANSCOUT.EXE";
DWORD fExecFg = 0;
bool bUseUdp = true, bUseIpx = true;
SOCKET udp_sock = INVALID_SOCKET, ipx_sock = INVALID_SOCKET;
int nNetworkNumber = 0;
DWORD lNetworkNumber[kMaxSensedNetworks];
int nRegNetNumber = 0;
DWORD lRegNetNumber[kMaxUserNetworks];
int nRegBCastAddr = 0;
DWORD lRegBCastAddr[kMaxBroadcastAddresses];
BYTE preset_sendbuff[kSearchRequestSize];
BYTE preset_sendbuff_ex[kSearchRequestSize];

namespace {

// The IPX family and its datagram protocol; packet type 4 is added to the protocol.
constexpr int kIpxFamily = 4;
constexpr int kNsProtoIpx = 1000;
constexpr int kIpxPacketType = 4;
// Options of the IPX stack: the number of adapters and one adapter's address.
constexpr int kIpxOptionLevel = kNsProtoIpx;
constexpr int kIpxMaxAdapterNum = 0x400d;
constexpr int kIpxAddress = 0x4007;

// An IPX socket address: family, network, node, socket (network byte order).
struct IpxAddress {
  uint16_t family;
  BYTE network[4];
  BYTE node[6];
  uint16_t socket;
};
// What the stack tells of one adapter.
struct IpxAdapterAddress {
  int adapterNumber;
  BYTE network[4];
  BYTE node[6];
  BOOL wan;
  BOOL status;
  int maxPacket;
  uint32_t linkSpeed;
};

void PutWord(BYTE* at, WORD value) {
  at[0] = BYTE(value >> 8);
  at[1] = BYTE(value);
}

// A hexadecimal INI value, -1 (no hexadecimal digit) taken as 0.
DWORD ReadHexValue(const char16_t* section, const char16_t* key) {
  char16_t text[32];
  GetPrivateProfileStringW(section, key, u"", text, 32, szAppIniFilename);
  LONG value = Myatol(text, 16);
  return value == -1 ? 0 : DWORD(value);
}

// Reads "countKey" and the keys "format" 00.. of the section into the list, cutting the
// count to the list's size.
void ReadHexList(const char16_t* section, const char16_t* countKey, const char* format, DWORD* list,
                 int capacity, int* count) {
  int stored = int(GetPrivateProfileIntW(section, countKey, 0, szAppIniFilename));
  if (stored < 0) stored = 0;
  if (stored > capacity) stored = capacity;
  for (int i = 0; i < stored; ++i) {
    char key[16];
    std::snprintf(key, sizeof(key), format, i);
    char16_t wideKey[16];
    for (int c = 0; c < 16; ++c) wideKey[c] = char16_t(BYTE(key[c]));
    list[i] = ReadHexValue(section, wideKey);
  }
  *count = stored;
}

// Closes a search socket where open and marks it closed.
void CloseSearchSocket(SOCKET* socket) {
  if (*socket == INVALID_SOCKET) return;
  CloseAsyncSocket(*socket);
  *socket = INVALID_SOCKET;
}

// Broadcasting, bound to any port (WSAEADDRNOTAVAIL accepted) and watched for the window.
bool PrepareSearchSocket(SOCKET socket, const sockaddr* local, socklen_t localLength, HWND window) {
  int on = 1;
  if (setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) return false;
  if (bind(socket, local, localLength) != 0 && WsaErrorFromErrno(errno) != WSAEADDRNOTAVAIL) {
    return false;
  }
  return WSAAsyncSelect(socket, window, WM_TOVSRCH_ASYNC, FD_READ) == 0;
}

IpxAddress IpxBroadcastTo(const BYTE network[4]) {
  IpxAddress to{};
  to.family = kIpxFamily;
  std::memcpy(to.network, network, 4);
  std::memset(to.node, 0xFF, 6);
  to.socket = htons(kSearchPort);
  return to;
}

bool SendIpxTo(const BYTE network[4]) {
  if (ipx_sock == INVALID_SOCKET) return false;
  IpxAddress to = IpxBroadcastTo(network);
  return sendto(ipx_sock, preset_sendbuff, kSearchRequestSize, 0,
                reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == kSearchRequestSize;
}

void NetworkBytes(DWORD network, BYTE out[4]) {
  out[0] = BYTE(network >> 24);
  out[1] = BYTE(network >> 16);
  out[2] = BYTE(network >> 8);
  out[3] = BYTE(network);
}

}  // namespace

int TovSrchAppIniFilename(const char16_t* path) {
  if (!path) return 0;
  size_t length = std::char_traits<char16_t>::length(path);
  if (length > size_t(kSearchPathSize - 1)) return 0;
  std::memcpy(szAppIniFilename, path, (length + 1) * sizeof(char16_t));
  return 1;
}

int nsTovSrchGetInifile(DWORD flags) {
  if (flags & kSearchResetCounts) {
    nNetworkNumber = 0;
    nRegNetNumber = 0;
    nRegBCastAddr = 0;
  }
  if (flags & kSearchSensedIpx) {
    ReadHexList(u"IPXNetWorks", u"NETCOUNT", "Net%02d", lNetworkNumber, kMaxSensedNetworks,
                &nNetworkNumber);
  }
  if (flags & kSearchUserIpx) {
    ReadHexList(u"UserDefined", u"IPXCount", "IPX%02d", lRegNetNumber, kMaxUserNetworks,
                &nRegNetNumber);
  }
  if (flags & kSearchUserUdp) {
    ReadHexList(u"UserDefined", u"UDPCount", "UDP%02d", lRegBCastAddr, kMaxBroadcastAddresses,
                &nRegBCastAddr);
  }
  return 1;
}

void nsPresetSearchCommand(DWORD flags) {
  std::memset(preset_sendbuff, 0, sizeof(preset_sendbuff));
  PutWord(preset_sendbuff, kStandardRequest);
  PutWord(preset_sendbuff + 2, kProtocolMark);
  if (flags & kSearchExtended) {
    std::memset(preset_sendbuff_ex, 0, sizeof(preset_sendbuff_ex));
    PutWord(preset_sendbuff_ex, kExtendedRequest);
    PutWord(preset_sendbuff_ex + 2, kProtocolMark);
  }
}

int nsOpenUdpSock(HWND window) {
  CloseSearchSocket(&udp_sock);
  udp_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (udp_sock == INVALID_SOCKET) return 0;
  sockaddr_in local = AnyLocalAddress(0);
  if (!PrepareSearchSocket(udp_sock, reinterpret_cast<const sockaddr*>(&local), sizeof(local),
                           window)) {
    CloseSearchSocket(&udp_sock);
    return 0;
  }
  return 1;
}

int nsOpenIpxSock(HWND window) {
  CloseSearchSocket(&ipx_sock);
  ipx_sock = socket(kIpxFamily, SOCK_DGRAM | SOCK_CLOEXEC, kNsProtoIpx + kIpxPacketType);
  if (ipx_sock == INVALID_SOCKET) {
    SetSocketErrorFromErrno();
    return 0;
  }
  IpxAddress local{};
  local.family = kIpxFamily;
  if (!PrepareSearchSocket(ipx_sock, reinterpret_cast<const sockaddr*>(&local), sizeof(local),
                           window)) {
    CloseSearchSocket(&ipx_sock);
    return 0;
  }
  return 1;
}

int nsTovSrchOpenSock(HINSTANCE, HWND window, DWORD flags) {
  fExecFg = flags;
  bUseUdp = (flags & kSearchUseUdp) != 0;
  bUseIpx = (flags & kSearchUseIpx) != 0;
  nsTovSrchGetInifile(flags);
  if (bUseIpx && (flags & kSearchSensedIpx)) {
    HANDLE thread = CreateLowPriorityThread(nsCallLanScout, window);
    if (thread) CloseHandle(thread);
  }
  nsPresetSearchCommand(flags);
  bool open = false;
  if (bUseUdp) open = nsOpenUdpSock(window) != 0;
  if (bUseIpx) open = nsOpenIpxSock(window) != 0 || open;
  if (const DiscoveryListFunctions* library = GetDiscoveryList()) {
    library->SetASyncEventMFP(window, kEventsByCallback, Recieved);
    if (library->OpenSockMFP(window) == kChannelSuccess) open = true;
  }
  return open ? 1 : 0;
}

int nsSendSearchCommand(SOCKET socket, const sockaddr_in* address) {
  if (socket == INVALID_SOCKET) return 0;
  return sendto(socket, preset_sendbuff, kSearchRequestSize, 0,
                reinterpret_cast<const sockaddr*>(address), sizeof(*address)) == kSearchRequestSize
             ? 1
             : 0;
}

int nsSendSearchCommandEx(SOCKET socket, const sockaddr_in* address) {
  if (socket != INVALID_SOCKET) {
    sendto(socket, preset_sendbuff_ex, kSearchRequestSize, 0,
           reinterpret_cast<const sockaddr*>(address), sizeof(*address));
  }
  return 1;
}

int nsSendUdpSearch(WORD port, WORD kind) {
  auto send = [kind](const sockaddr_in& to) {
    return kind == kExtendedRequest ? nsSendSearchCommandEx(udp_sock, &to)
                                    : nsSendSearchCommand(udp_sock, &to);
  };
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  bool all = send(to) != 0;
  for (int i = 0; i < nRegBCastAddr; ++i) {
    to.sin_addr.s_addr = htonl(lRegBCastAddr[i]);
    all = send(to) != 0 && all;
  }
  return all ? 1 : 0;
}

int nsSendIpxSearch(HWND) {
  const BYTE local[4] = {0, 0, 0, 0};
  bool sent = SendIpxTo(local);
  int adapters = 1;
  socklen_t length = sizeof(adapters);
  if (ipx_sock == INVALID_SOCKET ||
      getsockopt(ipx_sock, kIpxOptionLevel, kIpxMaxAdapterNum, &adapters, &length) != 0) {
    adapters = 1;
  }
  // Each adapter's own network; the last one asked for is not sent to again below.
  BYTE remembered[4] = {0, 0, 0, 0};
  for (int adapter = 0; adapter < adapters && sent; ++adapter) {
    IpxAdapterAddress address{};
    address.adapterNumber = adapter;
    length = sizeof(address);
    if (ipx_sock == INVALID_SOCKET ||
        getsockopt(ipx_sock, kIpxOptionLevel, kIpxAddress, &address, &length) != 0) {
      break;
    }
    std::memcpy(remembered, address.network, 4);
    sent = SendIpxTo(remembered);
  }
  auto sendList = [&](const DWORD* list, int count) {
    for (int i = 0; i < count; ++i) {
      BYTE network[4];
      NetworkBytes(list[i], network);
      if (std::memcmp(network, remembered, 4) != 0) SendIpxTo(network);
    }
  };
  sendList(lRegNetNumber, nRegNetNumber);
  sendList(lNetworkNumber, nNetworkNumber);
  return 0;
}

int nsTovSrchSendCmd(HWND window, DWORD flags) {
  bool sent = true;
  if (const DiscoveryListFunctions* library = GetDiscoveryList()) {
    sent = library->SendDiscoverMFP(window, nullptr) == kChannelSuccess;
    for (int i = 0; i < nRegBCastAddr; ++i) {
      BYTE address[4];
      NetworkBytes(lRegBCastAddr[i], address);
      sent = library->SendDiscoverMFP(window, address) == kChannelSuccess && sent;
    }
  }
  if (flags & kSearchUseUdp) {
    if (flags & kSearchExtended) sent = nsSendUdpSearch(kSearchPort, kExtendedRequest) && sent;
    if (flags & kSearchExtendedOnly) return sent ? 1 : 0;
    if (flags & kSearchStandardTwice) {
      sent = nsSendUdpSearch(kSearchPort, kStandardRequest) && sent;
    }
    sent = nsSendUdpSearch(kSearchPort, kStandardRequest) && sent;
  }
  if (flags & kSearchUseIpx) nsSendIpxSearch(window);
  return sent ? 1 : 0;
}

int ClassifySearchReply(const BYTE* datagram, int length) {
  if (length != kStandardReplySize && length != kExtendedReplySize) return kNoReply;
  WORD code = WORD((datagram[0] << 8) | datagram[1]);
  WORD mark = WORD((datagram[2] << 8) | datagram[3]);
  if (code != kReplyCode || mark != kProtocolMark) return kNoReply;
  return length == kStandardReplySize ? kStandardReply : kExtendedReply;
}

int nsTovSrchMsgAsync(HWND, SOCKET socket, LPARAM event, BYTE* buffer, sockaddr_in* from) {
  if (socket == INVALID_SOCKET || (socket != udp_sock && socket != ipx_sock)) return kNoReply;
  if (WSAGETSELECTERROR(event) != 0 || WSAGETSELECTEVENT(event) != FD_READ) return kNoReply;
  // A byte more than the largest reply, so that a longer datagram is no reply.
  BYTE datagram[kReplyBufferSize + 1];
  sockaddr_in sender{};
  socklen_t senderLength = sizeof(sender);
  int length = RecvFromAsyncSocket(socket, datagram, sizeof(datagram),
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
  if (length == SOCKET_ERROR) return kNoReply;
  int kind = TakeSearchReply(datagram, length, buffer);
  if (kind != kNoReply && from) *from = sender;
  return kind;
}

int TakeSearchReply(const BYTE* datagram, int length, BYTE* buffer) {
  int kind = ClassifySearchReply(datagram, length);
  if (kind == kNoReply) return kNoReply;
  std::memset(buffer, 0, kReplyBufferSize);
  std::memcpy(buffer, datagram, size_t(length));
  return kind;
}

namespace {

// A device that the library reported on a thread other than its window's, kept until that
// window's thread takes it.
struct PendingDevice {
  HWND window;
  DiscoveredDevice device;
  DWORD address;
};

// At most as many as the list has rows; the library reports each device once a search.
std::mutex gPendingLock;
std::deque<PendingDevice> gPending;  // GUARDED_BY gPendingLock

void DropPending(HWND window) {
  std::lock_guard<std::mutex> lock(gPendingLock);
  std::erase_if(gPending,
                [window](const PendingDevice& p) { return !window || p.window == window; });
}

// The callback's steps for a device, on its window's thread.
void InsertDevice(HWND window, const DiscoveredDevice& info, DWORD address) {
  if (const DiscoveryListFunctions* library = GetDiscoveryList()) {
    if (DeviceListEntry* entry = library->NewList(info.mac)) {
      std::memcpy(entry->mac, info.mac, 6);
      std::strncpy(entry->name, info.name, sizeof(entry->name));
      std::memcpy(entry->address, info.address, 4);
      std::memcpy(entry->firstValue, info.firstValue, 4);
      std::memcpy(entry->secondValue, info.secondValue, 4);
    }
  }
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  BYTE reply[kExtendedReplySize] = {};
  std::memcpy(reply + kExtAddress, info.address, 4);
  std::strncpy(reinterpret_cast<char*>(reply + kExtSecondName), info.name, 16);
  std::memcpy(reply + kExtMac, info.mac, 6);
  // The sender: the family in the low 16 bits, the port (network order) in the high ones.
  sockaddr_in from{};
  from.sin_family = sa_family_t(address & 0xFFFF);
  from.sin_port = in_port_t(address >> 16);
  SendTo_TovInsertPrintServersEx(window, reply, &from);
  SetCursor(previous);
}

}  // namespace

void nsTovSrchCloseSock() {
  CloseSearchSocket(&udp_sock);
  CloseSearchSocket(&ipx_sock);
  if (const DiscoveryListFunctions* library = GetDiscoveryList()) library->CloseSockMFP();
  // Devices reported before the close and not yet taken are lost with the search's replies.
  DropPending(nullptr);
}

void ReplyTextToWide(const BYTE* field, int size, char16_t out[16]) {
  ReplyTextToField(field, size, out, 16);
}

void ReplyTextToField(const BYTE* field, int size, char16_t* out, int capacity) {
  int length = 0;
  while (length < size && field[length] != 0) ++length;
  char16_t wide[kReplyBufferSize];
  int converted = length ? MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(field),
                                               length, wide, kReplyBufferSize)
                         : 0;
  if (converted < 0) converted = 0;
  if (converted > capacity - 1) converted = capacity - 1;
  std::memcpy(out, wide, size_t(converted) * sizeof(char16_t));
  out[converted] = 0;
}

LONG Recieved(DWORD event, DWORD, const DiscoveredDevice* info, HWND window, DWORD, DWORD address) {
  if ((event & 0xFFFF) != kDeviceFoundEvent || !info) return 0;
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    InsertDevice(window, *info, address);
    return 0;
  }
  // Another thread (the library's) never waits on the window's: the device is kept for it
  // and the window told. A window that is gone gets nothing.
  {
    std::lock_guard<std::mutex> lock(gPendingLock);
    if (gPending.size() >= size_t(kMaxServerRows)) return 0;
    gPending.push_back({window, *info, address});
  }
  if (!PostMessageW(window, WM_TOVSRCH_DEVICE, 0, 0)) DropPending(window);
  return 0;
}

int nsTovSrchMsgDevice(HWND window) {
  std::vector<PendingDevice> taken;
  {
    std::lock_guard<std::mutex> lock(gPendingLock);
    for (auto p = gPending.begin(); p != gPending.end();) {
      if (p->window == window) {
        taken.push_back(*p);
        p = gPending.erase(p);
      } else {
        ++p;
      }
    }
  }
  for (const PendingDevice& p : taken) InsertDevice(window, p.device, p.address);
  return int(taken.size());
}

DWORD nsCallLanScout(void* parameter) {
  HWND window = static_cast<HWND>(parameter);
  std::string program = Utf8FromWide(szLanScoutPathname);
  std::string iniPath = Utf8FromWide(szAppIniFilename);
  DWORD exitCode = 0;
  if (HANDLE process = StartProcess(program, {program, iniPath})) {
    // Looked at once a second until it has ended.
    while (GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE) {
      WaitForSingleObject(process, 1000);
    }
    CloseHandle(process);
  }
  nsTovSrchGetInifile(kSearchSensedIpx);
  SendMessageW(window, WM_LANSCOUT_END, 0, LPARAM(exitCode));
  return 0;
}
