// Replies to the IPP port's requests: the HTTP reply reader and the IPP response decoder.
#pragma once

#include <string_view>

#include "core/port.h"

// The buffers of a reception. A reply that does not fit them is refused with code 102.
constexpr DWORD kIppReceiveSize = 16384;  // header and unread bytes
constexpr DWORD kIppBodySize = 16384;     // an assembled chunked body
constexpr DWORD kIppChunkLineSize = 33;   // a chunk-size line of at most 32 characters
// The printer description buffer a caller attaches to IppPort::printerDescription, in UTF-16
// units (1024 bytes).
constexpr DWORD kIppPrinterDescriptionChars = 512;

// Error codes of the IPP port.
constexpr DWORD kIppErrorNotAsked = 100;            // socket error while asking the printer
constexpr DWORD kIppErrorConnect = 101;             // connection refused or failed
constexpr DWORD kIppErrorReply = 102;               // reply incomplete, malformed or not expected
constexpr DWORD kIppErrorProcessing = 103;          // printer-state processing
constexpr DWORD kIppErrorStopped = 104;             // printer-state stopped
constexpr DWORD kIppErrorTimeout = 105;             // time-out while waiting for the reply
constexpr DWORD kIppErrorNotAccepting = 106;        // printer not accepting jobs
constexpr DWORD kIppErrorCertificate = 107;         // TLS certificate not verified nor accepted
constexpr DWORD kIppErrorCertificateChanged = 108;  // another than the accepted certificate
constexpr DWORD kIppErrorNotTls = 109;              // the printer answered without TLS
constexpr DWORD kIppErrorAuthentication = 1026;

// Severity bits of printer-state-reasons (IppPort::reasonSeverity).
constexpr BYTE kIppSeverityNone = 0x1;
constexpr BYTE kIppSeverityReport = 0x2;
constexpr BYTE kIppSeverityWarning = 0x4;
constexpr BYTE kIppSeverityError = 0x8;

// Printer status bits of IniPort::printerState.
constexpr DWORD PRINTER_STATUS_ERROR = 0x2;
constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x8;
constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x10;
constexpr DWORD PRINTER_STATUS_OFFLINE = 0x80;
constexpr DWORD PRINTER_STATUS_OUTPUT_BIN_FULL = 0x800;
constexpr DWORD PRINTER_STATUS_TONER_LOW = 0x20000;
constexpr DWORD PRINTER_STATUS_NO_TONER = 0x40000;
constexpr DWORD PRINTER_STATUS_USER_INTERVENTION = 0x100000;
constexpr DWORD PRINTER_STATUS_DOOR_OPEN = 0x400000;

// printer-state-reasons keywords and their printer status bits; a null keyword ends it.
struct IppStatusReason {
  const char* keyword;
  DWORD status;
};
extern const IppStatusReason gStatusTable[];

// The state of one reception; zero at the start.
struct ReplyReader {
  DWORD httpStatus;     // of the status line; 0 until it is read
  DWORD chunked;        // Transfer-Encoding: chunked (a later Content-Length clears it)
  DWORD contentLength;  // of Content-Length
  DWORD lengthGiven;    // a Content-Length header was read
  DWORD chunkSize;      // of the current chunk
  DWORD chunkStep;      // 0 size line expected, 1 size known, 2 data being taken
  DWORD headerDone;
};

// Takes one line ending in CR LF whose CR lies at or after start from the size buffered bytes:
// the bytes before the CR LF go into line (cut to capacity - 1 and terminated; nothing when
// capacity is 0), the bytes after it move to the buffer start and *size shrinks. Returns the
// whole line's length (which may exceed what line holds), or -1 when no such line is buffered.
int RecvLine(BYTE* buffer, char* line, DWORD start, DWORD* size, DWORD capacity);
// Reads header lines from the buffer until the empty line: 1 when the header is complete, 0
// when more data is needed, -1 for a malformed status line or Content-Length or when no work
// buffer can be had. Empty lines before the status line are skipped.
int ReceiveHeader(BYTE* buffer, DWORD* size, ReplyReader* reader);
// Takes the body after the header: 1 complete (*bodyLength set; the body is body when chunked,
// else the buffer start), 0 more data needed, -1 a malformed chunk or a body larger than the
// buffers. body must hold kIppBodySize + 1 bytes when the reply is chunked.
int ReceiveData(ReplyReader* reader, BYTE* buffer, DWORD* size, BYTE* body, DWORD* bodyLength);

// One reception in progress: the reader and its buffers (kIppReceiveSize bytes received,
// kIppBodySize + 1 for a chunked body, allocated when needed).
struct IppReception {
  ReplyReader reader;
  BYTE* buffer;
  DWORD size;  // bytes in buffer not yet taken
  BYTE* body;
  DWORD bodyLength;
};
// Takes what is buffered in reception: 1 when a final reply is complete (and handled: 401 sets
// code 1026, 2xx is decoded), 0 when more data is needed, -1 when the reply is malformed or
// too long or its status is not 2xx. A reply of status 100 is forgotten and the next one read.
int IppFeedReply(IniPort* port, IppReception* reception);
// Receives and decodes the reply to a request on socket: 1 when a 2xx reply with an IPP
// response without error was decoded, else 0 with the error code set (0 becomes 102, a
// time-out 105). The error code is cleared first.
BOOL IppRecvDate(IniPort* port, SOCKET socket, DWORD flags);

// Decodes an IPP response into the port's error code and printer state and the IppPort's
// severity, accepting jobs, job id and printer description.
void DecodeIppPacket(IniPort* port, const BYTE* response, DWORD length);

// One attribute of a response. The name views the response; an additional value (name length
// 0) keeps the name before it.
struct IppAttribute {
  DWORD tag;
  std::string_view name;
  const BYTE* value;
  DWORD valueLength;
};
// Reads the attribute at data (remaining bytes): a delimiter tag (below 0x10) of 1 byte, or of
// 5 with tag 0x7F and its 4-byte extended tag, or tag, name and value. Returns the bytes it
// takes, 0 when a part lies beyond remaining.
DWORD GetIppAttribute(const BYTE* data, DWORD remaining, IppAttribute* attribute);
// The value as 8-bit text of the system code page, terminated and cut to capacity: keywords,
// URIs, charsets, languages and media types unchanged; texts and names converted from the
// charset code (with a language: that skipped first); other tags, and inconsistent lengths,
// empty.
void GetIppValue(const IppAttribute& attribute, DWORD charset, char* text, DWORD capacity);
// The big-endian number of an integer, boolean or enum value (of any length); 0 otherwise.
DWORD GetNumericValue(const IppAttribute& attribute);
// Converts a value of the charset code into terminated 8-bit text of the system code page:
// codes 0 and 2 copied (cut to capacity); code 5 decoded as UTF-8 (the destination is cleared
// first and stays empty when the text does not fit). Other codes leave it unchanged.
void CnvValueToSjStr(char* destination, DWORD capacity, const BYTE* value, DWORD length,
                     DWORD charset);
// The printer status bits of one printer-state-reasons value; ORs its severity into *severity.
DWORD GetIppPrinterState(BYTE* severity, const char* text, DWORD length);
// Case-insensitive comparison of two 8-bit texts of the system code page; 0 when equal.
int my_strcmpi(std::string_view a, std::string_view b);

// Asks the printer for its attributes (query kind of GetPrinterAttributes) on a status
// connection of its own, and decodes the reply: 1 on success. Kind 1 with a printer that
// does not accept jobs gives 106, also when it is busy or stopped; a socket error 100.
BOOL IppGetPrinterInfo(IniPort* port, DWORD query);

// Opens a connection to the printer, or to the proxy the port uses, into *socket: 1 when
// connected. Codes: 1 no socket, 101 refused or failed; a name that cannot be resolved or
// an address that stays in use sets none. ownedByJob: whether a close may clear the port's
// data-transfer bit. For an ipps:// or https:// URL the connection is TLS (IppStartTls).
BOOL IppSocketOpen(IniPort* port, SOCKET* socket, BOOL ownedByJob);
// Makes a new connection TLS to the printer: through the proxy (viaProxy) a CONNECT tunnel to
// the printer first, then the handshake and the verdict on the printer's certificate. Codes:
// 101 the proxy refused the tunnel; 2 the handshake failed, 3 time-out, 109 the printer
// answered without TLS; 107 a certificate neither verified nor accepted (or expired), 108
// another than the accepted one, with its fingerprint in IppPort::refusedCertificate.
BOOL IppStartTls(IniPort* port, SOCKET socket, BOOL viaProxy);
// Closes a connection of the port (gracefully or by abort); a connection not owned by the
// job leaves the port's data-transfer bit as it was.
BOOL IppCloseSocket(IniPort* port, SOCKET* socket, BOOL abort, BOOL ownedByJob);
