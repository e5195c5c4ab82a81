// The LPR control file: wire text of the names, building the file and sending it.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/spl_mem.h"
#include "platform/codepage.h"
#include "platform/spooler.h"
#include "transport/lpr_internal.h"
#include "transport/socket.h"

namespace {

// The job's level-1 information, or null when there is no printer handle or the job can't
// be read. The caller frees the block with FreeSplMem.
JOB_INFO_1W* ReadJobInfo1(const IniPort* port) {
  if (!port->printer) return nullptr;
  DWORD needed = 0;
  GetJobW(port->printer, port->jobId, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return nullptr;
  auto* info = static_cast<JOB_INFO_1W*>(AllocSplMem(needed));
  if (!info) return nullptr;
  if (!GetJobW(port->printer, port->jobId, 1, reinterpret_cast<BYTE*>(info), needed, &needed)) {
    FreeSplMem(info);
    return nullptr;
  }
  return info;
}

}  // namespace

void MakeLprLineText(char* text) {
  // "?" rather than a space: the host name is also part of the file names, where a space
  // would split the name in two for the server.
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c < 0x20 || c == 0x7F) *text = '?';
  }
}

void GetLprLocalHost(char* buffer, size_t size) {
  if (size == 0) return;
  if (gethostname(buffer, size) != 0) buffer[0] = '\0';
  buffer[size - 1] = '\0';
  MakeLprLineText(buffer);
}

char* LprWireText(const char16_t* text) {
  if (!text || !*text) return static_cast<char*>(AllocSplMem(1));
  // The sizing call counts the terminator: a double-byte code page may need two bytes for
  // one character, UTF-8 up to three.
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return nullptr;
  auto* converted = static_cast<char*>(AllocSplMem(size_t(size)));
  if (!converted) return nullptr;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, converted, size, nullptr, nullptr) != size) {
    FreeSplMem(converted);
    return nullptr;
  }
  converted[size - 1] = '\0';
  MakeLprLineText(converted);
  return converted;
}

char* LprAllocCtrlFile(const char* host, const char16_t* user, const char16_t* document,
                       DWORD jobId, DWORD* length) {
  char* userText = LprWireText(user);
  char* documentText = LprWireText(document);
  char* control = nullptr;
  if (userText && documentText) {
    // Six lines of RFC 1179 section 7: host, user, job name, a plain-text file to print and
    // to unlink afterwards, and the name shown in the queue.
    size_t hostLength = std::strlen(host);
    size_t size = 24 + 3 * hostLength + 2 * std::strlen(documentText) + std::strlen(userText);
    control = static_cast<char*>(AllocSplMem(size + 1));
    if (control) {
      int jobNumber = int(LprJobNumber(jobId));
      int made = std::snprintf(control, size + 1, "H%s\nP%s\nJ%s\nf%s%03d%s\nU%s%03d%s\nN%s\n",
                               host, userText, documentText, gszLprData, jobNumber, host,
                               gszLprData, jobNumber, host, documentText);
      if (made < 0 || size_t(made) != size) {
        FreeSplMem(control);
        control = nullptr;
      } else {
        *length = DWORD(size);
      }
    }
  }
  FreeSplMem(userText);
  FreeSplMem(documentText);
  return control;
}

BOOL sendCtrlSub(IniPort* port, const char* host, const char* control, DWORD length) {
  // RFC 1179 section 6.2: 0x02, count, SP, name, LF.
  char command[32 + kLprHostNameSize];
  int made = std::snprintf(command, sizeof(command), "\x02%u %s%03u%s\n", unsigned(length),
                           gszLprCtrl, unsigned(LprJobNumber(port->jobId)), host);
  if (made < 0 || size_t(made) >= sizeof(command)) return FALSE;
  if (!sendPacketWaitAck(port, reinterpret_cast<const BYTE*>(command), DWORD(made))) return FALSE;
  DWORD sent = 0;
  if (!SendData(port, port->socket, reinterpret_cast<const BYTE*>(control), length, &sent,
                kSocketCheckJobStop))
    return FALSE;
  return sendEof(port);
}

BOOL sendCtrl(IniPort* port) {
  char host[kLprHostNameSize];
  GetLprLocalHost(host, sizeof(host));
  JOB_INFO_1W* info = ReadJobInfo1(port);
  DWORD length = 0;
  char* control = LprAllocCtrlFile(host, info ? info->pUserName : nullptr,
                                   info ? info->pDocument : nullptr, port->jobId, &length);
  FreeSplMem(info);
  if (!control) return FALSE;
  BOOL sent = sendCtrlSub(port, host, control, length);
  FreeSplMem(control);
  return sent;
}
