// The print-server search: a fixed request broadcast over UDP (and IPX where the kernel has
// it) to the local network and to the user's broadcast addresses, the replies received as
// window messages of the owning dialog and checked, and the discovery list library's channel
// beside it. One search at a time, owned by one dialog; every function runs on that
// dialog's thread, except the short-lived thread of nsCallLanScout and Recieved, which the
// library calls on its own thread and which hands the device to the dialog's thread.
#pragma once

#include <netinet/in.h>

#include "oxbow/oxbow_types.h"
#include "platform/ui/ui_types.h"
#include "platform/win_types.h"

// Window messages: a socket of the search is readable (wParam the socket, lParam the event),
// the IPX sensing program has ended (wParam 0, lParam its exit code), and the discovery
// library reported devices on its own thread (wParam and lParam 0; nsTovSrchMsgDevice takes
// them).
constexpr UINT WM_TOVSRCH_ASYNC = WM_USER + 50;
constexpr UINT WM_LANSCOUT_END = WM_USER + 51;
constexpr UINT WM_TOVSRCH_DEVICE = WM_USER + 52;

// Search flags.
constexpr DWORD kSearchSensedIpx = 0x001;    // read "IPXNetWorks"; with IPX, start LANSCOUT
constexpr DWORD kSearchUserUdp = 0x002;      // read the user's broadcast addresses
constexpr DWORD kSearchUserIpx = 0x004;      // read the user's IPX networks
constexpr DWORD kSearchResetCounts = 0x008;  // the three counts to 0 before reading
constexpr DWORD kSearchUseUdp = 0x010;
constexpr DWORD kSearchUseIpx = 0x020;
constexpr DWORD kSearchStandardTwice = 0x040;  // the standard request once more
constexpr DWORD kSearchExtended = 0x100;       // the extended request as well
constexpr DWORD kSearchExtendedOnly = 0x200;   // over UDP the extended request and nothing after
// The print-server search and the mail-address browse.
constexpr DWORD kPrintServerSearchFlags = 0x112;
constexpr DWORD kMailBrowseFlags = 0x312;

constexpr WORD kSearchPort = 1063;  // UDP port and IPX socket 0x0427
constexpr int kSearchRequestSize = 88;
constexpr WORD kStandardRequest = 0x0004;
constexpr WORD kExtendedRequest = 0x0025;
constexpr WORD kReplyCode = 0x0002;
constexpr WORD kProtocolMark = 0x9506;

// Replies: the datagram's exact length tells the kind.
constexpr int kReplyBufferSize = 512;
constexpr int kStandardReplySize = 72;
constexpr int kExtendedReplySize = 512;
// Fields of the standard reply (offset, size).
constexpr int kStdServerName = 36, kStdServerNameSize = 20;
constexpr int kStdMac = 56;
constexpr int kStdAddress = 66;
// Fields of the extended reply.
constexpr int kExtServerName = 4, kExtServerNameSize = 64;
constexpr int kExtMac = 68;
constexpr int kExtAddress = 74;
constexpr int kExtSecondName = 78, kExtSecondNameSize = 17;
constexpr int kExtMailPrinting = 95;
constexpr int kExtMailValid = 96;  // three flags, one per address
constexpr int kExtMailAddress = 128, kExtMailAddressSize = 128;
// What nsTovSrchMsgAsync gives.
constexpr int kNoReply = 0;
constexpr int kStandardReply = 1;
constexpr int kExtendedReply = 2;

// Sizes of the module's lists.
constexpr int kMaxSensedNetworks = 128;
constexpr int kMaxUserNetworks = 16;
constexpr int kMaxBroadcastAddresses = 16;
constexpr int kSearchPathSize = 260;  // characters, terminator included

// The module's state.
extern char16_t szAppIniFilename[kSearchPathSize];
extern char16_t szLanScoutPathname[kSearchPathSize];
extern DWORD fExecFg;
extern bool bUseUdp, bUseIpx;
extern SOCKET udp_sock, ipx_sock;
// Counts never exceed their arrays: a larger count in the INI is cut to the array.
extern int nNetworkNumber;
extern DWORD lNetworkNumber[kMaxSensedNetworks];
extern int nRegNetNumber;
extern DWORD lRegNetNumber[kMaxUserNetworks];
extern int nRegBCastAddr;
extern DWORD lRegBCastAddr[kMaxBroadcastAddresses];  // IPv4, host byte order
extern BYTE preset_sendbuff[kSearchRequestSize];
extern BYTE preset_sendbuff_ex[kSearchRequestSize];

// Copies the path into szAppIniFilename: 1, or 0 (path kept) for a null path or one longer
// than 259 characters.
int TovSrchAppIniFilename(const char16_t* path);
// Reads the lists that flags select from the search INI; 1.
int nsTovSrchGetInifile(DWORD flags);
// Opens the channels that flags ask for and the library's: 1 when at least one is open.
// `instance` is not used.
int nsTovSrchOpenSock(HINSTANCE instance, HWND window, DWORD flags);
// Fills the requests of the search.
void nsPresetSearchCommand(DWORD flags);
// The UDP and the IPX socket, broadcasting, bound to any port and watched for the window:
// 1, or 0 with that socket closed. This system's kernels have no IPX family, so the IPX
// socket fails and the search goes on over UDP.
int nsOpenUdpSock(HWND window);
int nsOpenIpxSock(HWND window);
// Sends the search: the library's discovery, then the UDP and IPX requests as flags say.
int nsTovSrchSendCmd(HWND window, DWORD flags);
// The request of the kind (kStandardRequest or kExtendedRequest) to 255.255.255.255 and to
// each user broadcast address at the port: 1 when every send succeeded.
int nsSendUdpSearch(WORD port, WORD kind);
int nsSendSearchCommand(SOCKET socket, const sockaddr_in* address);
int nsSendSearchCommandEx(SOCKET socket, const sockaddr_in* address);
int nsSendIpxSearch(HWND window);
// For message WM_TOVSRCH_ASYNC: receives the waiting datagram of a search socket into buffer
// (kReplyBufferSize bytes), the sender into from (may be null), and tells its kind.
int nsTovSrchMsgAsync(HWND window, SOCKET socket, LPARAM event, BYTE* buffer, sockaddr_in* from);
// The kind of a datagram of `length` bytes: kNoReply unless the code, the mark and the exact
// length of a reply are there.
int ClassifySearchReply(const BYTE* datagram, int length);
// The reply of a received datagram into buffer (kReplyBufferSize bytes, zero past the
// datagram), and its kind; buffer is left alone for kNoReply.
int TakeSearchReply(const BYTE* datagram, int length, BYTE* buffer);
// Closes the sockets where open and the library's channel; devices reported before and not
// yet taken by nsTovSrchMsgDevice are dropped.
void nsTovSrchCloseSock();
// The library's callback: a device found becomes an extended reply of the owning window's
// search list (the device list's entry filled, the wait cursor shown meanwhile). Called on
// the window's thread, it does so at once; on another thread it keeps a copy of the device
// (at most kMaxServerRows wait), posts WM_TOVSRCH_DEVICE to the window and returns without
// waiting on the window's thread, so the library may end its thread while the window's
// thread waits for that.
LONG Recieved(DWORD event, DWORD reserved, const DiscoveredDevice* info, HWND window,
              DWORD reserved2, DWORD address);
// For message WM_TOVSRCH_DEVICE: the devices kept for the window go into its list as the
// callback puts them there. The number taken.
int nsTovSrchMsgDevice(HWND window);
// The IPX sensing program's thread: runs "szLanScoutPathname szAppIniFilename", reads the
// sensed networks again and sends WM_LANSCOUT_END to the window.
DWORD nsCallLanScout(void* window);

// The 8-bit text of a reply field of `size` bytes (ended by NUL or by the field's end), in
// the system code page, as wide text of at most 15 characters and a terminator.
void ReplyTextToWide(const BYTE* field, int size, char16_t out[16]);
// The same into a field of `capacity` characters, terminator included.
void ReplyTextToField(const BYTE* field, int size, char16_t* out, int capacity);
