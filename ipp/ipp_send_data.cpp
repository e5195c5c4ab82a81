// Sending job data of the IPP port, framed as HTTP chunks when the port's Chunked setting is on.
#include <cstdio>
#include <cstring>

#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "transport/socket.h"

namespace {

// Room for the size line and the CR LF around one chunk.
constexpr DWORD kChunkFraming = 32;

}  // namespace

BOOL IppSendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                 DWORD flags) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  DWORD localSent = 0;
  DWORD* count = sent ? sent : &localSent;
  if (!ipp->chunked) {
    for (DWORD offset = 0; offset < length;) {
      DWORD piece = length - offset < kSocketPieceSize ? length - offset : kSocketPieceSize;
      if (!SendPacket(port, socket, data + offset, piece, count, flags)) return FALSE;
      offset += piece;
    }
    return TRUE;
  }

  // chunk-size in hexadecimal, CR LF, chunk-data, CR LF (RFC 9112 section 7.1).
  DWORD maxChunk = ipp->maxChunk ? ipp->maxChunk : IPP_DEFAULT_MAX_CHUNK;
  DWORD largest = length < maxChunk ? length : maxChunk;
  auto* frame = static_cast<BYTE*>(AllocSplMem(size_t(largest) + kChunkFraming));
  if (!frame) {
    port->errorCode = IPP_ERROR_REPLY;
    return FALSE;
  }
  BOOL done = TRUE;
  for (DWORD offset = 0; done && offset < length;) {
    DWORD chunk = length - offset < maxChunk ? length - offset : maxChunk;
    int line = std::snprintf(reinterpret_cast<char*>(frame), kChunkFraming, "%x\r\n", chunk);
    std::memcpy(frame + line, data + offset, chunk);
    std::memcpy(frame + line + chunk, "\r\n", 2);
    DWORD pieceSent = 0;
    done = SendPacket(port, socket, frame, DWORD(line) + chunk + 2, &pieceSent, flags);
    // Only payload counts, not the framing around it.
    DWORD payload = pieceSent > DWORD(line) ? pieceSent - DWORD(line) : 0;
    *count += payload < chunk ? payload : chunk;
    offset += chunk;
  }
  FreeSplMem(frame);
  return done;
}
