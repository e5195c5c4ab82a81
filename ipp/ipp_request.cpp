// The IPP requests of the port: attributes, the IPP header, Get-Printer-Attributes and Print-Job.
#include <cstring>

#include "core/port_list.h"
#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "platform/clock.h"
#include "transport/socket.h"

namespace {

void PutWord(BYTE* at, DWORD value) {
  at[0] = BYTE(value >> 8);
  at[1] = BYTE(value);
}

// An IPP message being built in a buffer of fixed size; a part that does not fit fails the
// whole message.
struct IppMessage {
  BYTE* data;
  DWORD capacity;
  DWORD length;
  bool failed;
};

void AddAttribute(IppMessage* message, BYTE tag, const char* name, const void* value,
                  DWORD length = 0) {
  if (message->failed || message->length >= message->capacity) {
    message->failed = true;
    return;
  }
  message->data[message->length] = tag;
  DWORD written = SetAttributes(message->data + message->length + 1,
                                message->capacity - message->length - 1, name, tag, value, length);
  if (written == 0) {
    message->failed = true;
    return;
  }
  message->length += 1 + written;
}

void AddTag(IppMessage* message, BYTE tag) {
  if (message->failed || message->length >= message->capacity) {
    message->failed = true;
    return;
  }
  message->data[message->length++] = tag;
}

// A name of the job (UTF-16) as a name attribute in UTF-8. Nothing for a missing name.
void AddNameAttribute(IppMessage* message, const char* attribute, const char16_t* name) {
  if (!name || !*name || message->failed) return;
  char* text = IppNarrowText(name);
  auto* converted = static_cast<BYTE*>(AllocSplMem(kIppNameSize));
  DWORD capacity = kIppNameSize;
  DWORD length =
      text && converted ? CnvSjStrToValue(converted, &capacity, text, kIppCharsetUtf8) : 0;
  if (length == 0) {
    message->failed = true;
  } else {
    AddAttribute(message, kIppTagName, attribute, converted, length);
  }
  FreeSplMem(converted);
  FreeSplMem(text);
}

// The header with printer-uri: the first attributes of both requests.
IppMessage StartMessage(IniPort* port, BYTE* buffer, WORD operation) {
  IppMessage message{buffer, kIppMessageSize, 0, false};
  message.length = CreateIppHeader(port, buffer, kIppMessageSize, operation, kIppTagOperation);
  message.failed = message.length == 0;
  char* uri = IppNarrowText(static_cast<const IppPort*>(port->settings)->url);
  if (uri) {
    AddAttribute(&message, kIppTagUri, "printer-uri", uri);
  } else {
    message.failed = true;
  }
  FreeSplMem(uri);
  return message;
}

// The header followed by the message, in one buffer of kIppHttpRequestSize bytes; the total
// length, 0 when it does not fit.
DWORD JoinRequest(IniPort* port, char* request, const BYTE* message, DWORD length,
                  uint64_t contentLength) {
  if (length >= kIppHttpRequestSize) return 0;
  DWORD header =
      CreateHttpHeader(port, request, kIppHttpRequestSize - length, contentLength, FALSE);
  if (header == 0) return 0;
  std::memcpy(request + header, message, length);
  return header + length;
}

}  // namespace

DWORD SetAttributes(BYTE* buffer, DWORD capacity, const char* name, BYTE tag, const void* value,
                    DWORD length) {
  switch (tag) {
    case kIppTagInteger:
    case kIppTagName:
      break;
    case kIppTagBoolean:
      length = 1;
      break;
    case kIppTagKeyword:
    case kIppTagUri:
    case kIppTagCharset:
    case kIppTagLanguage:
      break;
    default:
      return 0;
  }
  if (!value) return 0;
  size_t nameLength = name ? std::strlen(name) : 0;
  size_t valueLength = length ? length : std::strlen(static_cast<const char*>(value));
  if (nameLength > 0xFFFF || valueLength > 0xFFFF) return 0;
  size_t total = 2 + nameLength + 2 + valueLength;
  if (total > capacity) return 0;

  PutWord(buffer, DWORD(nameLength));
  if (nameLength) std::memcpy(buffer + 2, name, nameLength);
  PutWord(buffer + 2 + nameLength, DWORD(valueLength));
  std::memcpy(buffer + 4 + nameLength, value, valueLength);
  return DWORD(total);
}

DWORD CreateIppHeader(IniPort* port, BYTE* buffer, DWORD capacity, WORD operation, BYTE group) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  if (!ipp || capacity < 9) return 0;
  DWORD requestId;
  {
    // The status watch and the job both send requests on the port.
    SplSemLock lock;
    requestId = ipp->requestCounter++;
  }
  // version-number 1.0, operation-id, request-id (RFC 8010 section 3.1.1).
  buffer[0] = 0x01;
  buffer[1] = 0x00;
  PutWord(buffer + 2, operation);
  PutWord(buffer + 4, requestId >> 16);
  PutWord(buffer + 6, requestId & 0xFFFF);
  IppMessage message{buffer, capacity, 8, false};
  AddTag(&message, group);
  AddAttribute(&message, kIppTagCharset, "attributes-charset",
               gCharsetTable[kIppRequestCharset].name);
  char* language = IppNarrowText(ipp->language);
  if (language) {
    AddAttribute(&message, kIppTagLanguage, "attributes-natural-language", language);
  } else {
    message.failed = true;
  }
  FreeSplMem(language);
  return message.failed ? 0 : message.length;
}

DWORD IppGetPrinterAttributesMessage(IniPort* port, DWORD query, BYTE* buffer) {
  IppMessage message = StartMessage(port, buffer, kIppOpGetPrinterAttributes);
  AddNameAttribute(&message, "requesting-user-name", port->userName);
  switch (query) {
    case kIppQueryModel:
      AddAttribute(&message, kIppTagKeyword, "requested-attributes", "printer-make-and-model");
      break;
    case kIppQueryAccepting:
    case kIppQueryState:
      AddAttribute(&message, kIppTagKeyword, "requested-attributes", "printer-state");
      AddAttribute(&message, kIppTagKeyword, nullptr, "printer-state-reasons");
      if (query == kIppQueryAccepting) {
        AddAttribute(&message, kIppTagKeyword, nullptr, "printer-is-accepting-jobs");
      }
      break;
    default:
      break;
  }
  AddTag(&message, kIppTagEnd);
  return message.failed ? 0 : message.length;
}

DWORD IppPrintJobMessage(IniPort* port, BYTE* buffer) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  IppMessage message = StartMessage(port, buffer, kIppOpPrintJob);
  AddNameAttribute(&message, "requesting-user-name", port->userName);
  AddNameAttribute(&message, "job-name", port->documentName);
  AddNameAttribute(&message, "document-name", port->documentName);
  AddTag(&message, kIppTagJob);
  if (ipp->jobSheets) AddAttribute(&message, kIppTagKeyword, "job-sheets", "standard");
  AddTag(&message, kIppTagEnd);
  return message.failed ? 0 : message.length;
}

BOOL GetPrinterAttributes(IniPort* port, DWORD query) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  if (!ipp) return FALSE;
  auto* message = static_cast<BYTE*>(AllocSplMem(kIppMessageSize));
  auto* request = static_cast<char*>(AllocSplMem(kIppHttpRequestSize));
  BOOL sent = FALSE;
  if (message && request) {
    DWORD length = IppGetPrinterAttributesMessage(port, query, message);
    DWORD total = length ? JoinRequest(port, request, message, length, length) : 0;
    sent = total && SendData(port, ipp->statusSocket, reinterpret_cast<const BYTE*>(request), total,
                             nullptr, kSocketCheckJobStop);
  }
  FreeSplMem(request);
  FreeSplMem(message);
  return sent;
}

BOOL PrintJobRequest(IniPort* port) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  if (!ipp) return FALSE;
  auto* message = static_cast<BYTE*>(AllocSplMem(kIppMessageSize));
  auto* request = static_cast<char*>(AllocSplMem(kIppHttpRequestSize));
  BOOL sent = FALSE;
  DWORD length = message && request ? IppPrintJobMessage(port, message) : 0;
  uint64_t contentLength = uint64_t(port->bytesToDeliver) + length;
  if (length && ipp->chunked) {
    // The header alone, then the request as the first chunk of the body.
    DWORD header = CreateHttpHeader(port, request, kIppHttpRequestSize, contentLength, TRUE);
    sent = header && SendData(port, port->socket, reinterpret_cast<const BYTE*>(request), header,
                              nullptr, kSocketCheckJobStop);
    if (sent) {
      Sleep(kIppRequestPause);
      sent = IppSendData(port, port->socket, message, length, nullptr, kSocketCheckJobStop);
      Sleep(kIppRequestPause);
    }
  } else if (length) {
    DWORD total = JoinRequest(port, request, message, length, contentLength);
    sent = total && SendData(port, port->socket, reinterpret_cast<const BYTE*>(request), total,
                             nullptr, kSocketCheckJobStop);
    if (sent) Sleep(kIppRequestPause);
  }
  FreeSplMem(request);
  FreeSplMem(message);
  return sent;
}
