// The requests of the IPP port: HTTP header, IPP header and attributes, Base64, UTF-8 names.
#pragma once

#include <cstdint>

#include "core/port.h"

// Operations and tags of the requests (RFC 8010 section 3.5).
constexpr WORD kIppOpPrintJob = 0x0002;
constexpr WORD kIppOpGetPrinterAttributes = 0x000B;
constexpr BYTE kIppTagOperation = 0x01;
constexpr BYTE kIppTagJob = 0x02;
constexpr BYTE kIppTagEnd = 0x03;
constexpr BYTE kIppTagInteger = 0x21;
constexpr BYTE kIppTagBoolean = 0x22;
constexpr BYTE kIppTagName = 0x42;
constexpr BYTE kIppTagKeyword = 0x44;
constexpr BYTE kIppTagUri = 0x45;
constexpr BYTE kIppTagCharset = 0x47;
constexpr BYTE kIppTagLanguage = 0x48;

// What a Get-Printer-Attributes request asks for.
constexpr DWORD kIppQueryModel = 0;      // printer-make-and-model
constexpr DWORD kIppQueryAccepting = 1;  // state, reasons and printer-is-accepting-jobs
constexpr DWORD kIppQueryState = 2;      // state and reasons

// The fixed buffers of the requests. What does not fit is refused, never cut.
constexpr DWORD kIppMessageSize = 1024;      // the IPP message
constexpr DWORD kIppHttpRequestSize = 1536;  // HTTP header and IPP message together
constexpr DWORD kIppNameSize = 512;          // one name converted to UTF-8
constexpr DWORD kIppCredentialsSize = 1024;  // "user:password" and its Base64 form

// Pause after a request was sent (clock ms).
constexpr DWORD kIppRequestPause = 50;

// Character-set codes of gCharsetTable.
constexpr DWORD kIppCharsetAscii = 0;
constexpr DWORD kIppCharsetJis = 1;
constexpr DWORD kIppCharsetSjis = 2;
constexpr DWORD kIppCharsetEuc = 3;
constexpr DWORD kIppCharsetUcs2 = 4;
constexpr DWORD kIppCharsetUtf8 = 5;

// IPP charset names and their codes; the row with a null name ends the table.
struct IppCharset {
  const char* name;
  DWORD code;
};
extern const IppCharset gCharsetTable[];
// The charset that requests declare: "utf-8".
constexpr size_t kIppRequestCharset = 3;

// Writes the HTTP header of a request for the port into buffer, ending with the empty line:
// POST line (absolute URI when a proxy is set), Host, the fixed lines, Authorization when
// Base64 is on, then "Transfer-Encoding: chunked" when the port's Chunked setting is on and
// chunked is wanted, else the connection line and Content-Length. Returns the bytes written;
// 0 when the header does not fit capacity or the host or path would change the request (a
// byte below 0x21 or 0x7F in them).
DWORD CreateHttpHeader(IniPort* port, char* buffer, DWORD capacity, uint64_t contentLength,
                       BOOL chunked);
// Base64 (RFC 2045 alphabet, "=" padding) of length bytes, in groups of four characters while
// four fit into capacity; no terminator. Returns the characters written.
DWORD Base64Encode(char* output, DWORD capacity, const BYTE* input, DWORD length);
// Text for a request line and a Host line: no blank, control byte or DEL that would end the
// line or the field early (RFC 9112 section 3).
bool IsRequestLineText(const char* text);
// Writes one attribute after its tag byte (which the caller writes): name length and name
// (length 0 and no name for an additional value: name null), value length and value. The
// value is length bytes, or the string's length when length is 0; a boolean is one byte.
// Returns the bytes written; 0 for a missing value, a tag that requests do not use, a value
// longer than 65535 bytes or when capacity is too small.
DWORD SetAttributes(BYTE* buffer, DWORD capacity, const char* name, BYTE tag, const void* value,
                    DWORD length);
// Writes version 1.0, the operation, the port's next request id (the counter is incremented),
// the group tag, attributes-charset "utf-8" and attributes-natural-language (the port's
// Language). Returns the bytes written, 0 when they do not fit capacity.
DWORD CreateIppHeader(IniPort* port, BYTE* buffer, DWORD capacity, WORD operation, BYTE group);

// The IPP messages of the two requests, built into buffer (kIppMessageSize bytes). Each
// takes a request id. Returns the message length, 0 when it does not fit or a name cannot be
// converted.
DWORD IppGetPrinterAttributesMessage(IniPort* port, DWORD query, BYTE* buffer);
DWORD IppPrintJobMessage(IniPort* port, BYTE* buffer);

// Sends Get-Printer-Attributes of the query kind on the port's status connection, with
// Content-Length. Non-zero when all of it went out; send failures leave the socket layer's
// error code (2 or 3).
BOOL GetPrinterAttributes(IniPort* port, DWORD query);
// Sends the HTTP header and the Print-Job request on the job connection (port->socket); the
// job data follows. Content-Length is bytesToDeliver plus the request. With Chunked on the
// header goes alone and the request as chunked data. Non-zero when all of it went out.
BOOL PrintJobRequest(IniPort* port);

// Sends data on the socket: with the port's Chunked setting on, framed as chunks of at most
// MaxChunk bytes ("%x\r\n", data, "\r\n"), else in pieces of at most 16384 bytes. *sent (when
// not null) grows by payload bytes only. 1 when all was sent; 0 on a failure (the socket
// layer's error code), or 102 when the framing buffer cannot be had.
BOOL IppSendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                 DWORD flags);

// Converts 8-bit text of the system code page for a request. Code 5: UTF-8 of each UTF-16
// unit of the text (surrogate halves each on its own); codes 0 and 2: the bytes unchanged and
// terminated. When destination is null or *capacity too small, stores the size needed in
// *capacity and returns 0; code 5 clears the whole destination before it fills it. Returns
// the bytes written without a terminator; 0 for other codes.
DWORD CnvSjStrToValue(BYTE* destination, DWORD* capacity, const char* source, DWORD code);

// UTF-16 text (null: none) as 8-bit text of the system code page, a terminated block of
// AllocSplMem freed by the caller; null when it cannot be converted.
char* IppNarrowText(const char16_t* text);
