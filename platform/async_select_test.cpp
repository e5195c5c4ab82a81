// Tests of socket events as window messages: datagrams on a loopback UDP socket reach the
// owning dialog as its message, one queued at a time however many wait, stop with the
// watcher, and never reach a later window that was given a destroyed owner's handle.
#include "platform/async_select.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <iterator>
#include <vector>

#include "platform/socket_calls.h"
#include "platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

constexpr UINT kSocketMessage = WM_USER + 50;
const DialogTemplate kOwnerDialog{300, kDialogStyle, 0, u"Owner", 0, 0, 200, 100, nullptr, 0};

struct Heard {
  int messages = 0;     // socket messages seen
  int datagrams = 0;    // datagrams received in answer
  int receiveEach = 1;  // datagrams the owner receives per message (0: none)
  SOCKET socket = INVALID_SOCKET;
  bool badReply = false;  // a message whose lParam or wParam was not the expected one
};

INT_PTR OwnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  auto* heard = reinterpret_cast<Heard*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message != kSocketMessage || !heard) return FALSE;
  ++heard->messages;
  if (SOCKET(wParam) != heard->socket || WSAGETSELECTEVENT(lParam) != FD_READ ||
      WSAGETSELECTERROR(lParam) != 0) {
    heard->badReply = true;
  }
  for (int i = 0; i < heard->receiveEach; ++i) {
    char buffer[64];
    if (RecvFromAsyncSocket(SOCKET(wParam), buffer, sizeof(buffer), nullptr, nullptr) > 0) {
      ++heard->datagrams;
    }
  }
  return TRUE;
}

// A UDP socket bound to a free loopback port, and its address.
SOCKET LoopbackUdp(sockaddr_in* address) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local));
  socklen_t length = sizeof(*address);
  getsockname(s, reinterpret_cast<sockaddr*>(address), &length);
  return s;
}

// A dialog that takes heard's socket (bound to a free loopback port, its address in *address)
// as its socket messages; null when it can't be had.
HWND WatchedOwner(Heard* heard, sockaddr_in* address) {
  heard->socket = LoopbackUdp(address);
  HWND owner = CreateDialogIndirectParamW(&kOwnerDialog, nullptr, OwnerProc, LPARAM(heard));
  if (owner && WSAAsyncSelect(heard->socket, owner, kSocketMessage, FD_READ) == 0) return owner;
  if (owner) DestroyWindow(owner);
  return nullptr;
}

void SendDatagrams(const sockaddr_in& to, int count) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (int i = 0; i < count; ++i) {
    sendto(s, "datagram", 8, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }
  close(s);
}

// Closes the socket and destroys its owner; a message its watcher had queued goes with the
// owner.
void CloseAndDestroy(SOCKET socket, HWND owner) {
  EXPECT_TRUE(CloseAsyncSocket(socket));
  DestroyWindow(owner);
}

class AsyncSelect : public UiTest {};

TEST_F(AsyncSelect, EachWaitingDatagramReachesTheOwnerAsItsMessage) {
  Heard heard;
  sockaddr_in address{};
  HWND owner = WatchedOwner(&heard, &address);
  ASSERT_NE(owner, nullptr);
  SendDatagrams(address, 5);
  EXPECT_TRUE(PumpMessages([&] { return heard.datagrams == 5; }, 10000));
  EXPECT_FALSE(heard.badReply);
  // Nothing more waits: a short pump brings no further message.
  int before = heard.messages;
  PumpMessages([] { return false; }, 200);
  EXPECT_EQ(heard.messages, before);
  CloseAndDestroy(heard.socket, owner);
}

TEST_F(AsyncSelect, AnOwnerThatDoesNotReceiveGetsOneMessageOnly) {
  Heard heard;
  heard.receiveEach = 0;
  sockaddr_in address{};
  HWND owner = WatchedOwner(&heard, &address);
  ASSERT_NE(owner, nullptr);
  SendDatagrams(address, 200);
  EXPECT_TRUE(PumpMessages([&] { return heard.messages >= 1; }, 10000));
  PumpMessages([] { return false; }, 300);
  EXPECT_EQ(heard.messages, 1);
  // Receiving once lets the watcher report the rest again.
  heard.receiveEach = 1000;
  char buffer[16];
  ASSERT_GT(RecvFromAsyncSocket(heard.socket, buffer, sizeof(buffer), nullptr, nullptr), 0);
  EXPECT_TRUE(PumpMessages([&] { return heard.datagrams == 199; }, 10000)) << heard.datagrams;
  CloseAndDestroy(heard.socket, owner);
}

TEST_F(AsyncSelect, StoppedWatcherPostsNothingAndReceiveNeverBlocks) {
  Heard heard;
  sockaddr_in address{};
  HWND owner = WatchedOwner(&heard, &address);
  ASSERT_NE(owner, nullptr);
  char buffer[16];
  EXPECT_EQ(RecvFromAsyncSocket(heard.socket, buffer, sizeof(buffer), nullptr, nullptr),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(WSAAsyncSelect(heard.socket, owner, 0, 0), 0);
  SendDatagrams(address, 3);
  PumpMessages([] { return false; }, 300);
  EXPECT_EQ(heard.messages, 0);
  EXPECT_EQ(WSAAsyncSelect(INVALID_SOCKET, owner, kSocketMessage, FD_READ), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  CloseAndDestroy(heard.socket, owner);
}

TEST_F(AsyncSelect, TheWatcherOfADestroyedOwnerPostsToNoLaterWindow) {
  Heard gone;
  sockaddr_in address{};
  HWND owner = WatchedOwner(&gone, &address);
  ASSERT_NE(owner, nullptr);
  DestroyWindow(owner);
  // New windows until one has the destroyed owner's handle, as an allocator that reuses the
  // freed memory gives it.
  Heard later;
  later.socket = gone.socket;
  std::vector<HWND> windows;
  bool reused = false;
  while (!reused && windows.size() < 64) {
    windows.push_back(
        CreateDialogIndirectParamW(&kOwnerDialog, nullptr, OwnerProc, LPARAM(&later)));
    reused = windows.back() == owner;
  }
  SendDatagrams(address, 3);
  PumpMessages([] { return false; }, 300);
  EXPECT_EQ(later.messages, 0) << (reused ? "a window with the old handle" : "new handles only");
  EXPECT_EQ(gone.messages, 0);
  EXPECT_TRUE(CloseAsyncSocket(gone.socket));
  for (HWND window : windows) DestroyWindow(window);
}

}  // namespace
