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

  // chunk-size in hexadecimal, CR LF, chunk-data, CR LF (RFC 9112 section 7.1).
  DWORD maxChunk = ipp->maxChunk ? ipp->maxChunk : kIppDefaultMaxChunk;
  DWORD largest = length < maxChunk ? length : maxChunk;
  auto* frame = static_cast<BYTE*>(AllocSplMem(size_t(largest) + kChunkFraming));
  if (!frame) {
    port->errorCode = kIppErrorReply;
    return FALSE;
  }
  BOOL done = TRUE;
  for (DWORD offset = 0; done && offset < length;) {
    DWORD chunk = length - offset < maxChunk ? length - offset : maxChunk;
    int line = std::snprintf(reinterpret_cast<char*>(frame), kChunkFraming, "%x\r\n", chunk);
    std::memcpy(frame + line, data + offset, chunk);
    std::memcpy(frame + line + chunk, "\r\n", 2);
    DWORD pieceSent = 0;
    done = IppSendDataSub(port, socket, frame, DWORD(line) + chunk + 2, &pieceSent, flags);
    // Only payload counts, not the framing around it.
    DWORD payload = pieceSent > DWORD(line) ? pieceSent - DWORD(line) : 0;
    *count += payload < chunk ? payload : chunk;
    offset += chunk;
  }
  FreeSplMem(frame);
  return done;
}
