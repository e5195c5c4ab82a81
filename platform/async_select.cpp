// Socket events as window messages: one watcher thread per watched socket.
#include "platform/async_select.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/socket_calls.h"
#include "platform/ui/ui_window.h"

namespace {

struct Watcher {
  SOCKET socket = INVALID_SOCKET;
  int wake = -1;    // eventfd: a re-arm or the stop
  std::mutex lock;  // guards target and message, which a re-arm may change
  PostTarget target;
  UINT message = 0;
  std::atomic<bool> armed{true};
  std::atomic<bool> stop{false};
  std::thread thread;

  void Aim(HWND window, UINT newMessage) {
    PostTarget newTarget = GetPostTarget(window);
    std::lock_guard<std::mutex> hold(lock);
    target = std::move(newTarget);
    message = newMessage;
  }

  // Posts the event to the window it was asked for: never to a later window with its handle.
  bool Post() {
    std::lock_guard<std::mutex> hold(lock);
    return PostMessageTo(target, message, WPARAM(socket), WSAMAKESELECTREPLY(WORD(FD_READ), 0));
  }

  void Wake() {
    uint64_t one = 1;
    ssize_t written = write(wake, &one, sizeof(one));
    (void)written;  // a full counter still wakes the watcher
  }

  // Waits for the socket while armed; posts once, then waits for the re-arm.
  void Run() {
    for (;;) {
      bool watch = armed.load();
      pollfd entries[2] = {{wake, POLLIN, 0}, {socket, short(watch ? POLLIN : 0), 0}};
      if (poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[0].revents & POLLIN) {
        uint64_t count;
        ssize_t got = read(wake, &count, sizeof(count));
        (void)got;
        if (stop.load()) return;
        continue;
      }
      if (stop.load()) return;
      if (watch && (entries[1].revents & (POLLIN | POLLERR | POLLHUP))) {
        armed = false;
        if (!Post()) return;  // the window is gone
      }
      if (entries[1].revents & POLLNVAL) return;
    }
  }
};

std::mutex gWatchersLock;
// Never destroyed: a watcher still running when the process exits must not end it.
auto& gWatchers = *new std::map<SOCKET, std::unique_ptr<Watcher>>;

// Takes the socket's watcher out of the table, stops it and waits for its thread.
void StopWatcher(SOCKET socket) {
  std::unique_ptr<Watcher> watcher;
  {
    std::lock_guard<std::mutex> lock(gWatchersLock);
    auto found = gWatchers.find(socket);
    if (found == gWatchers.end()) return;
    watcher = std::move(found->second);
    gWatchers.erase(found);
  }
  watcher->stop = true;
  watcher->Wake();
  if (watcher->thread.joinable()) watcher->thread.join();
  close(watcher->wake);
}

}  // namespace

int WSAAsyncSelect(SOCKET socket, HWND window, UINT message, LONG events) {
  if (socket < 0) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (!(events & FD_READ)) {
    StopWatcher(socket);
    return 0;
  }
  int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  {
    std::lock_guard<std::mutex> lock(gWatchersLock);
    auto found = gWatchers.find(socket);
    if (found != gWatchers.end()) {
      found->second->Aim(window, message);
      found->second->armed = true;
      found->second->Wake();
      return 0;
    }
  }
  auto watcher = std::make_unique<Watcher>();
  watcher->socket = socket;
  watcher->Aim(window, message);
  watcher->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watcher->wake < 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  Watcher* running = watcher.get();
  running->thread = std::thread([running] { running->Run(); });
  std::lock_guard<std::mutex> lock(gWatchersLock);
  gWatchers[socket] = std::move(watcher);
  return 0;
}

int RecvFromAsyncSocket(SOCKET socket, void* buffer, int length, sockaddr* from,
                        socklen_t* fromLength) {
  ssize_t got =
      recvfrom(socket, buffer, size_t(length > 0 ? length : 0), MSG_DONTWAIT, from, fromLength);
  int error = got < 0 ? errno : 0;
  {
    std::lock_guard<std::mutex> lock(gWatchersLock);
    auto found = gWatchers.find(socket);
    if (found != gWatchers.end()) {
      found->second->armed = true;
      found->second->Wake();
    }
  }
  if (got < 0) {
    WSASetLastError(WsaErrorFromErrno(error));
    return SOCKET_ERROR;
  }
  return int(got);
}

BOOL CloseAsyncSocket(SOCKET socket) {
  StopWatcher(socket);
  return CloseSocket(socket);
}
