// The LPR port kind's job: the receive-job exchange of RFC 1179 from the first block to the end.
#include <cstdio>
#include <cstring>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "core/spl_mem.h"
#include "transport/lpr_internal.h"
#include "transport/socket.h"

namespace {

void SetStatusBits(IniPort* port, DWORD bits) {
  SplSemLock lock;
  port->status |= bits;
}

}  // namespace

BOOL waitAck(IniPort* port) {
  BYTE reply[kLprAckBufferSize];
  if (RecvPacket(port, port->socket, reply, sizeof(reply), kSocketCheckJobStop) == 0) return FALSE;
  if (reply[0] != 0x00) {
    port->errorCode = kErrorCodeLprNack;
    return FALSE;
  }
  return TRUE;
}

BOOL sendPacketWaitAck(IniPort* port, const BYTE* data, DWORD length) {
  return SendPacket(port, port->socket, data, length, nullptr, kSocketCheckJobStop) &&
         waitAck(port);
}

BOOL sendEof(IniPort* port) {
  static const BYTE kEnd = 0x00;
  return sendPacketWaitAck(port, &kEnd, 1);
}

BOOL sendRecvPrtJobCmd(IniPort* port) {
  // RFC 1179 section 5.2: 0x02, queue, LF.
  const auto* lpr = static_cast<const LprPort*>(port->settings);
  char* queue = LprWireText(lpr->queueName);
  if (!queue) return FALSE;
  size_t queueLength = std::strlen(queue);
  auto* command = static_cast<BYTE*>(AllocSplMem(queueLength + 2));
  BOOL done = FALSE;
  if (command) {
    command[0] = 0x02;
    std::memcpy(command + 1, queue, queueLength);
    command[queueLength + 1] = '\n';
    done = sendPacketWaitAck(port, command, DWORD(queueLength + 2));
    if (!done && port->errorCode == kErrorCodeLprNack) port->errorCode = kErrorCodeLprQueue;
  }
  FreeSplMem(command);
  FreeSplMem(queue);
  return done;
}

BOOL sendRecvDataFileCmd(IniPort* port, DWORD bytesToDeliver) {
  // RFC 1179 section 6.3: 0x03, count, SP, name, LF.
  const auto* lpr = static_cast<const LprPort*>(port->settings);
  char host[kLprHostNameSize];
  GetLprLocalHost(host, sizeof(host));
  char count[16];
  if (lpr->nonByteCount) {
    std::snprintf(count, sizeof(count), "%s", gszLprNoByteCount);
  } else {
    std::snprintf(count, sizeof(count), "%u", unsigned(bytesToDeliver));
  }
  char command[48 + kLprHostNameSize];
  int made = std::snprintf(command, sizeof(command), "\x03%s %s%03u%s\n", count, gszLprData,
                           unsigned(LprJobNumber(port->jobId)), host);
  if (made < 0 || size_t(made) >= sizeof(command)) return FALSE;
  return sendPacketWaitAck(port, reinterpret_cast<const BYTE*>(command), DWORD(made));
}

BOOL LprStart(IniPort* port) {
  return sendRecvPrtJobCmd(port) && sendRecvDataFileCmd(port, port->bytesToDeliver);
}

BOOL LprStartPrintJob(IniPort* port) {
  {
    SplSemLock lock;
    if (port->status & kPortTransfer) return TRUE;
  }
  if (!LprSocketOpen(port)) {
    DisconnectServer(port, &port->socket, FALSE);
    if (port->errorCode != kErrorCodeLprConnect) port->errorCode = kErrorCodeLprNotStarted;
    return FALSE;
  }
  if (!LprStart(port)) {
    if (port->errorCode != kErrorCodeLprQueue) port->errorCode = kErrorCodeLprNotStarted;
    return FALSE;
  }
  // From here on the job-check thread polls the job's status.
  SetStatusBits(port, kPortTransfer);
  return TRUE;
}

BOOL LprWritePort(IniPort* port, const SendSource& source, DWORD length) {
  port->errorCode = 0;
  if (port->bytesDelivered == 0 && !LprStartPrintJob(port)) return FALSE;
  DWORD sent = 0;
  BOOL done = SendData(port, port->socket, source, length, &sent, kSocketCheckJobStop);
  port->bytesDelivered += sent;
  return done;
}

BOOL LprOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written) {
  return LprOutFrom(port, SendSource{data}, length, written);
}

BOOL LprOutFrom(IniPort* port, const SendSource& source, DWORD length, DWORD* /*written*/) {
  if (LprWritePort(port, source, length)) {
    {
      SplSemLock lock;
      if (port->status & kPortError) port->status &= ~kPortError;
    }
    RetryDlgExit(port);
    return TRUE;
  }
  // A socket error restarts the job once the user agrees (code 0); a time-out keeps the
  // connection so that the transfer resumes where it stopped.
  if (port->errorCode == kErrorCodeSocket) port->errorCode = 0;
  if (port->errorCode != kErrorCodeTimeout) DisconnectServer(port, &port->socket, TRUE);
  SetStatusBits(port, kPortError);
  port->spooledMode = 1;
  return FALSE;
}

BOOL LprEndDataSub(IniPort* port) {
  int step = 0;
  for (;;) {
    DWORD status = 0;
    GetJobStatus(port, &status);
    if (!ChkJobStatus(port, status)) return FALSE;
    bool pending = false;
    {
      SplSemLock lock;
      pending = (port->status & kPortError) != 0;
    }
    if (pending) {
      if (port->errorCode != kErrorCodeTimeout) port->errorCode = kErrorCodeSocket;
      if (!ChkRetryFromError(port)) return FALSE;
    }
    if (step == 0) {
      if (!sendEof(port)) {
        SetStatusBits(port, kPortError);
        continue;
      }
      step = 1;
    }
    if (sendCtrl(port)) return TRUE;
    SetStatusBits(port, kPortError);
  }
}

BOOL LprEndStream(IniPort* port) {
  if (!SendEndOfData(port, port->socket)) return FALSE;
  BYTE reply[kLprAckBufferSize];
  if (RecvPacket(port, port->socket, reply, sizeof(reply), kSocketCheckJobStop) == 0) {
    // Closing without a word is no refusal.
    if (port->errorCode != kErrorCodeSocket || WSAGetLastError() != 0) return FALSE;
    port->errorCode = 0;
    return TRUE;
  }
  if (reply[0] != 0x00) {
    port->errorCode = kErrorCodeLprNack;
    return FALSE;
  }
  return TRUE;
}

BOOL LprEndData(IniPort* port) {
  if (port->socket == INVALID_SOCKET) return TRUE;
  // Without a byte count the server learns the end of the data from the end of the stream.
  // With one, a data file shorter or longer than announced is not the job: it gets no end
  // and no control file, and its connection is aborted.
  const auto* lpr = static_cast<const LprPort*>(port->settings);
  BOOL done = FALSE;
  if (lpr->nonByteCount) {
    done = LprEndStream(port);
  } else if (port->bytesDelivered == port->bytesToDeliver) {
    done = LprEndDataSub(port);
  }
  DisconnectServer(port, &port->socket, !done);
  return done;
}
