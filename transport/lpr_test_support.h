// Test support of the LPR kind: a port record with a job started as StartDocPort starts one,
// a spooler that answers the job's level-1 information, and the server-port override.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/port_test_support.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "transport/lpr_internal.h"

// True when this process may bind the reserved source ports (root or CAP_NET_BIND_SERVICE):
// binding one is refused for want of the privilege, not for a port in use.
inline bool CanBindReservedPorts() {
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  int on = 1;
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kLprFirstSourcePort);
  int bound = bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof(local));
  int error = errno;
  close(probe);
  return bound == 0 || (error != EACCES && error != EPERM);
}

class LprJobTest : public PortListTest {
 protected:
  static constexpr char16_t kPortName[] = u"LPRTEST:";

  void SetUp() override {
    ASSERT_TRUE(CanBindReservedPorts())
        << "LPR sends from the reserved ports 721-731: run as root or with CAP_NET_BIND_SERVICE";
    // The source ports are the machine's, not the process's: tests that run at the same time
    // in other processes take turns, so that one holding every port does not fail another.
    const char* folder = std::getenv("TMPDIR");
    std::string lockPath =
        std::string(folder && *folder ? folder : "/tmp") + "/harbrane-lpr-source-ports.lock";
    portsLock_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (portsLock_ >= 0) flock(portsLock_, LOCK_EX);
    gpJobTest = this;
    SetSpooler(&kSpooler);
  }
  void TearDown() override {
    SetClockScale(1);
    SetSpooler(nullptr);
    gpJobTest = nullptr;
    unsetenv("HARBRANE_LPD_PORT");
    RemovePort();
    if (portsLock_ >= 0) close(portsLock_);
    portsLock_ = -1;
  }

  // The LPD's port for the exchange, as an LPR port reaches a server on another port.
  static void UseServerPort(WORD port) {
    setenv("HARBRANE_LPD_PORT", std::to_string(port).c_str(), 1);
  }

  // A fresh LPR port record for the server at host with the queue.
  IniPort* MakePort(const char16_t* host = u"127.0.0.1", const char16_t* queue = u"queue1") {
    RemovePort();
    LprPort settings{};
    CopyWide(settings.hostName, std::size(settings.hostName), host);
    CopyWide(settings.queueName, std::size(settings.queueName), queue);
    SplSemLock lock;
    return CreatePortEntry(&settings, kPortName, kProtocolLpr);
  }
  static void RemovePort() {
    SplSemLock lock;
    if (FindIniKey(pIniFirstPort, kPortName)) DeletePortEntry(kPortName);
  }

  // The job fields as StartDocPort sets them for an LPR job of the given size.
  static void StartJob(IniPort* port, DWORD jobId, DWORD bytesToDeliver, HANDLE printer,
                       DWORD timeout = 60000) {
    port->socket = INVALID_SOCKET;
    port->spoolFile = INVALID_HANDLE_VALUE;
    port->printer = printer;
    port->jobId = jobId;
    port->jobStatus = 0;
    port->bytesDelivered = 0;
    port->bytesSpooled = bytesToDeliver;
    port->bytesToDeliver = bytesToDeliver;
    port->spooledMode = 1;
    port->timeout = timeout;
    port->errorCode = 0;
    port->status = kPortStartDoc;
  }

  // The user and document of the job that FakePrinter's jobs report.
  void SetJobInfo(std::u16string user, std::u16string document) {
    user_ = std::move(user);
    document_ = std::move(document);
  }
  static HANDLE FakePrinter() { return reinterpret_cast<HANDLE>(uintptr_t{0x4c5052}); }

 private:
  // GetJobW level 1 for FakePrinter: the record, then its strings.
  static BOOL GetJob(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size,
                     DWORD* needed) {
    if (printer != FakePrinter() || !gpJobTest || level != 1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const std::u16string& user = gpJobTest->user_;
    const std::u16string& document = gpJobTest->document_;
    DWORD total = DWORD(sizeof(JOB_INFO_1W) + (user.size() + document.size() + 2) * 2);
    *needed = total;
    if (size < total) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer);
    *info = JOB_INFO_1W{};
    info->JobId = jobId;
    auto* strings = reinterpret_cast<char16_t*>(info + 1);
    std::memcpy(strings, user.c_str(), (user.size() + 1) * 2);
    info->pUserName = strings;
    strings += user.size() + 1;
    std::memcpy(strings, document.c_str(), (document.size() + 1) * 2);
    info->pDocument = strings;
    return TRUE;
  }

  static inline LprJobTest* gpJobTest = nullptr;
  static inline const SpoolerFunctions kSpooler = {
      nullptr, nullptr, nullptr, nullptr, &LprJobTest::GetJob, nullptr};
  int portsLock_ = -1;
  std::u16string user_ = u"user";
  std::u16string document_ = u"document";
};
