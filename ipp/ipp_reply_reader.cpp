// Reading the HTTP reply to an IPP request: lines, the header and the body, plain or chunked.
#include <cstring>
#include <string_view>

#include "core/spl_mem.h"
#include "ipp/ipp_response.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The status of a status line "HTTP/1.1 200 OK": three digits after the first blank,
// followed by a blank or the end (RFC 9112 section 4). 0 when there are none.
DWORD ParseStatusLine(std::string_view line) {
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() - blank - 1 < 3) return 0;
  std::string_view digits = line.substr(blank + 1, 3);
  DWORD status = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    status = status * 10 + DWORD(c - '0');
  }
  if (line.size() > blank + 4 && line[blank + 4] != ' ') return 0;
  return status >= 100 ? status : 0;
}

// Digits of the base (10 or 16) only, with at most eight significant ones; false otherwise.
bool ParseNumber(std::string_view text, DWORD base, DWORD* value) {
  if (text.empty()) return false;
  DWORD result = 0;
  for (char c : text) {
    DWORD digit;
    if (c >= '0' && c <= '9') {
      digit = DWORD(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = DWORD(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = DWORD(c - 'A' + 10);
    } else {
      return false;
    }
    if (result > (0xFFFFFFFFu - digit) / base) return false;
    result = result * base + digit;
  }
  *value = result;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return my_strcmpi(a, b) == 0;
}

// One header field line: the fields that frame the body are taken, all others ignored.
bool TakeHeaderField(std::string_view line, ReplyReader* reader) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  std::string_view name = line.substr(0, colon);
  std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualsNoCase(name, "Transfer-Encoding")) {
    if (EqualsNoCase(value, "chunked")) {
      reader->chunked = 1;
      reader->chunkSize = 0;
      reader->chunkStep = 0;
    }
  } else if (EqualsNoCase(name, "Content-Length")) {
    reader->chunked = 0;
    reader->lengthGiven = 1;
    return ParseNumber(value, 10, &reader->contentLength);
  }
  return true;
}

// The size of a chunk-size line; chunk extensions after ";" are ignored.
bool ParseChunkSize(std::string_view line, DWORD* size) {
  return ParseNumber(TrimBlanks(line.substr(0, line.find(';'))), 16, size);
}

}  // namespace

int RecvLine(BYTE* buffer, char* line, DWORD start, DWORD* size, DWORD capacity) {
  for (DWORD at = start; at + 1 < *size; ++at) {
    if (buffer[at] != '\r' || buffer[at + 1] != '\n') continue;
    if (capacity > 0) {
      DWORD copied = at < capacity - 1 ? at : capacity - 1;
      std::memcpy(line, buffer, copied);
      line[copied] = '\0';
    }
    DWORD taken = at + 2;
    std::memmove(buffer, buffer + taken, *size - taken);
    *size -= taken;
    return int(at);
  }
  return -1;
}

int ReceiveHeader(BYTE* buffer, DWORD* size, ReplyReader* reader) {
  // No header line can be longer than the receive buffer: none is ever cut.
  auto* line = static_cast<char*>(AllocSplMem(kIppReceiveSize + 1));
  if (!line) return -1;
  int result = 0;
  for (;;) {
    int length = RecvLine(buffer, line, 0, size, kIppReceiveSize + 1);
    if (length < 0) break;
    std::string_view text(line, size_t(length));
    if (reader->httpStatus == 0) {
      // Empty lines before the status line are skipped (RFC 9112 section 2.2).
      if (text.empty()) continue;
      reader->httpStatus = ParseStatusLine(text);
      if (reader->httpStatus == 0) {
        result = -1;
        break;
      }
    } else if (text.empty()) {
      result = 1;
      break;
    } else if (!TakeHeaderField(text, reader)) {
      result = -1;
      break;
    }
  }
  FreeSplMem(line);
  return result;
}

int ReceiveData(ReplyReader* reader, BYTE* buffer, DWORD* size, BYTE* body, DWORD* bodyLength) {
  if (!reader->chunked) {
    // Without Content-Length the body is what came with the header.
    if (!reader->lengthGiven) {
      *bodyLength = *size;
      return 1;
    }
    if (reader->contentLength > kIppReceiveSize) return -1;
    if (*size < reader->contentLength) return 0;
    *bodyLength = reader->contentLength;
    return 1;
  }

  while (*size > 0) {
    if (reader->chunkStep == 0) {
      char sizeLine[kIppChunkLineSize];
      int length = RecvLine(buffer, sizeLine, 0, size, sizeof(sizeLine));
      if (length < 0) return *size >= kIppChunkLineSize + 2 ? -1 : 0;
      if (DWORD(length) >= sizeof(sizeLine) ||
          !ParseChunkSize({sizeLine, size_t(length)}, &reader->chunkSize)) {
        return -1;
      }
      if (reader->chunkSize > kIppBodySize - *bodyLength) return -1;
      reader->chunkStep = 1;
    }
    // The chunk's data and the CR LF right behind it.
    if (*size < reader->chunkSize + 2) return 0;
    reader->chunkStep = 2;
    if (buffer[reader->chunkSize] != '\r' || buffer[reader->chunkSize + 1] != '\n') return -1;
    RecvLine(buffer, reinterpret_cast<char*>(body + *bodyLength), reader->chunkSize, size,
             reader->chunkSize + 1);
    *bodyLength += reader->chunkSize;
    reader->chunkStep = 0;
    if (reader->chunkSize == 0) return 1;
  }
  return 0;
}
