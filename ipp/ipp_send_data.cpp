// Sending job data of the IPP port, framed as HTTP chunks when the port's Chunked setting is
// on, with the recovery asked after each failed piece.
#include <cstdio>
#include <cstring>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "core/spl_mem.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/spooler.h"
#include "transport/socket.h"

namespace {

// Room for the size line and the CR LF around one chunk.
constexpr DWORD kChunkFraming = 32;

// How many of `length` payload bytes, framed in chunks of at most maxChunk, the first `sent`
// bytes of the framing hold: only payload counts, not the size lines and CR LFs around it.
DWORD PayloadSent(DWORD length, DWORD maxChunk, DWORD sent) {
  DWORD payload = 0;
  for (DWORD offset = 0; offset < length && sent > 0;) {
    DWORD chunk = length - offset < maxChunk ? length - offset : maxChunk;
    char line[kChunkFraming];
    DWORD lineLength = DWORD(std::snprintf(line, sizeof(line), "%x\r\n", chunk));
    if (sent <= lineLength) break;
    sent -= lineLength;
    DWORD taken = sent < chunk ? sent : chunk;
    payload += taken;
    sent -= taken;
    sent = sent > 2 ? sent - 2 : 0;
    offset += chunk;
  }
  return payload;
}

}  // namespace

void SetPortStatus(IniPort* port, DWORD set, DWORD clear) {
  SplSemLock lock;
  port->status = (port->status | set) & ~clear;
}

BOOL IppSendDataSub(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                    DWORD flags) {
  DWORD offset = 0;
  while (!ChkJobStop(port)) {
    DWORD got = 0;
    BOOL done = SendPacket(port, socket, data + offset, length - offset, &got, flags);
    *sent += got;
    offset += got;
    if (done) return TRUE;
    if (ChkJobStopEx(port)) return FALSE;

    SetPortStatus(port, kPortError, 0);
    if (port->errorCode == kErrorCodeTimeout) {
      // Why does the printer take nothing? A printer that answers as well as ever leaves the
      // time-out as the reason.
      IppChkPrnStatus(port, kIppQueryState);
      if (port->errorCode == 0) port->errorCode = kErrorCodeTimeout;
    }
    if (!ChkRetryFromError(port)) {
      SetJobW(port->printer, port->jobId, 0, nullptr, JOB_CONTROL_CANCEL);
      return FALSE;
    }
  }
  return FALSE;
}

BOOL IppSendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                 DWORD flags) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  DWORD localSent = 0;
  DWORD* count = sent ? sent : &localSent;
  if (!ipp->chunked) {
    for (DWORD offset = 0; offset < length;) {
      DWORD piece = length - offset < kSocketPieceSize ? length - offset : kSocketPieceSize;
      if (!IppSendDataSub(port, socket, data + offset, piece, count, flags)) return FALSE;
      offset += piece;
    }
    return TRUE;
  }

  // chunk-size in hexadecimal, CR LF, chunk-data, CR LF (RFC 9112 section 7.1). The chunks of
  // one block are framed together and go out in one send: the same bytes as a send per chunk,
  // with one TLS record per 16 KiB instead of one per chunk.
  DWORD maxChunk = ipp->maxChunk ? ipp->maxChunk : kIppDefaultMaxChunk;
  DWORD chunks = length / maxChunk + (length % maxChunk ? 1 : 0);
  auto* frame = static_cast<BYTE*>(AllocSplMem(size_t(length) + size_t(chunks) * kChunkFraming));
  if (!frame) {
    port->errorCode = kIppErrorReply;
    return FALSE;
  }
  DWORD framed = 0;
  for (DWORD offset = 0; offset < length;) {
    DWORD chunk = length - offset < maxChunk ? length - offset : maxChunk;
    int line =
        std::snprintf(reinterpret_cast<char*>(frame + framed), kChunkFraming, "%x\r\n", chunk);
    framed += DWORD(line);
    std::memcpy(frame + framed, data + offset, chunk);
    std::memcpy(frame + framed + chunk, "\r\n", 2);
    framed += chunk + 2;
    offset += chunk;
  }
  DWORD frameSent = 0;
  BOOL done = IppSendDataSub(port, socket, frame, framed, &frameSent, flags);
  *count += PayloadSent(length, maxChunk, frameSent);
  FreeSplMem(frame);
  return done;
}
