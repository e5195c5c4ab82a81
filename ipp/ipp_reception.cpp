// Receiving the reply to an IPP request, and the printer query that sends one and reads it.
#include <cstring>

#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/clock.h"
#include "transport/socket.h"

namespace {

constexpr DWORD kHttpContinue = 100;
constexpr DWORD kHttpUnauthorized = 401;

// A final reply that is complete: 1 when it is a 2xx reply, else -1 (401 sets 1026).
int TakeFinalReply(IniPort* port, IppReception* reception) {
  DWORD status = reception->reader.httpStatus;
  if (status == kHttpUnauthorized) {
    port->errorCode = kIppErrorAuthentication;
    return -1;
  }
  if (status < 200 || status > 299) return -1;
  const BYTE* body = reception->reader.chunked ? reception->body : reception->buffer;
  DecodeIppPacket(port, body, reception->bodyLength);
  return 1;
}

}  // namespace

int IppFeedReply(IniPort* port, IppReception* reception) {
  for (;;) {
    ReplyReader* reader = &reception->reader;
    if (!reader->headerDone) {
      int header = ReceiveHeader(reception->buffer, &reception->size, reader);
      if (header <= 0) return header;
      reader->headerDone = 1;
      if (reader->chunked && !reception->body) {
        reception->body = static_cast<BYTE*>(AllocSplMem(kIppBodySize + 1));
        if (!reception->body) return -1;
      }
    }
    int data = ReceiveData(reader, reception->buffer, &reception->size, reception->body,
                           &reception->bodyLength);
    if (data <= 0) return data;
    if (reader->httpStatus != kHttpContinue) return TakeFinalReply(port, reception);
    // 100 Continue: the final reply follows on the same connection (RFC 9110 section 15.2).
    // Bytes already buffered belong to it.
    *reader = {};
    reception->bodyLength = 0;
  }
}

BOOL IppRecvDate(IniPort* port, SOCKET socket, DWORD flags) {
  port->errorCode = 0;
  IppReception reception{};
  reception.buffer = static_cast<BYTE*>(AllocSplMem(kIppReceiveSize));
  int result = reception.buffer ? 0 : -1;
  while (result == 0) {
    // A reply that fills the receive buffer without being complete is too long to take.
    if (reception.size == kIppReceiveSize) {
      result = -1;
      break;
    }
    DWORD got = RecvPacket(port, socket, reception.buffer + reception.size,
                           kIppReceiveSize - reception.size, flags);
    if (got == 0) {
      result = -1;
      break;
    }
    reception.size += got;
    result = IppFeedReply(port, &reception);
  }
  FreeSplMem(reception.body);
  FreeSplMem(reception.buffer);
  if (result > 0 && port->errorCode == 0) return TRUE;
  if (port->errorCode == 0) {
    port->errorCode = kIppErrorReply;
  } else if (port->errorCode == kErrorCodeTimeout) {
    port->errorCode = kIppErrorTimeout;
  }
  return FALSE;
}

BOOL IppGetPrinterInfo(IniPort* port, DWORD query) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  if (!ipp) return FALSE;
  if (!IppSocketOpen(port, &ipp->statusSocket, FALSE) || !GetPrinterAttributes(port, query)) {
    IppCloseSocket(port, &ipp->statusSocket, FALSE, FALSE);
    if (port->errorCode == kErrorCodeSocket) port->errorCode = kIppErrorNotAsked;
    return FALSE;
  }
  BOOL result = IppRecvDate(port, ipp->statusSocket, kSocketCheckJobStop);
  // A printer that takes no jobs says so whatever its state: stopped or busy as well.
  const bool answered =
      result || port->errorCode == kIppErrorProcessing || port->errorCode == kIppErrorStopped;
  if (answered && query == kIppQueryAccepting && ipp->acceptingJobs == 0) {
    port->errorCode = kIppErrorNotAccepting;
    result = FALSE;
  }
  if (port->errorCode == kErrorCodeSocket) port->errorCode = kIppErrorNotAsked;
  IppCloseSocket(port, &ipp->statusSocket, FALSE, FALSE);
  Sleep(kIppRequestPause);
  return result;
}
