// The steps of the LPR receive-job exchange, shared by the LPR sources and their tests.
#pragma once

#include "core/port.h"
#include "transport/lpr_port.h"

// Error codes of the LPR kind.
constexpr DWORD kErrorCodeSocketCreate = 1;
constexpr DWORD kErrorCodeLprNack = 200;        // the first reply byte was not 0x00
constexpr DWORD kErrorCodeLprQueue = 201;       // the queue refused the receive-job command
constexpr DWORD kErrorCodeLprNotStarted = 202;  // the job could not be started
constexpr DWORD kErrorCodeLprConnect = 203;     // the connection failed, not address in use

// Reserved source ports (RFC 1179 section 3.1), cycled by all LPR ports of the process.
constexpr WORD kLprFirstSourcePort = 721;
constexpr WORD kLprLastSourcePort = 731;
// Attempt numbers of a connection: 0 to 11 from reserved ports, and 12 from a port that the
// system chooses when non-RFC ports are allowed.
constexpr int kLprLastRfcAttempt = 11;
constexpr int kLprNonRfcAttempt = 12;
constexpr DWORD kLprAddressInUseWait = 100;  // ms
constexpr WORD kLprDefaultServerPort = 515;
constexpr DWORD kLprAckBufferSize = 64;
// Bytes of the local host name buffer (gethostname), terminator included.
constexpr size_t kLprHostNameSize = 65;

// The count that the data-file subcommand announces in no-byte-count mode.
inline constexpr char gszLprNoByteCount[] = "125899906843000";
inline constexpr char gszLprData[] = "dfA";
inline constexpr char gszLprCtrl[] = "cfA";

// Takes the next reserved source port from the shared counter: a counter above 731 is first
// reset to 721; the value is used and the counter incremented. Takes SpoolerSection.
WORD TakeLprSourcePort();
// Test seams, for tests only: the shared counter itself (the next port to take), read and
// set. Take SpoolerSection.
WORD GetLprSourcePortCounter();
void SetLprSourcePortCounter(WORD value);

// The server port of the exchange, host byte order: the "printer"/"tcp" service, else 515.
// $HARBRANE_LPD_PORT, when set, overrides both for the whole process: the way to reach an
// LPD that listens on another port (tests start their own). 0 when it holds no port number
// (1-65535): the connection then fails.
WORD GetLprServerPort();

// Opens the connection into port->socket from a reserved source port. Fails without an error
// code when the host can't be resolved or every attempt met an address in use; with code 1
// when no socket can be made, with 203 when the connection fails otherwise.
BOOL LprSocketOpen(IniPort* port);

// One acknowledgement: 1 when the first reply byte is 0x00; else 0 with code 200, or with the
// code of the failed receive (2 or 3; unchanged when the job is being deleted).
BOOL waitAck(IniPort* port);
// Sends the whole buffer and, when that succeeded, waits for its acknowledgement.
BOOL sendPacketWaitAck(IniPort* port, const BYTE* data, DWORD length);
// Receive job: 0x02, the queue name, LF. A refusal turns code 200 into 201.
BOOL sendRecvPrtJobCmd(IniPort* port);
// The data-file subcommand with the byte count, or with the fixed count in no-byte-count mode.
BOOL sendRecvDataFileCmd(IniPort* port, DWORD bytesToDeliver);
// Receive job, then the data-file subcommand for the port's bytes to deliver.
BOOL LprStart(IniPort* port);
// Connects and announces the data file, unless the data-transfer bit says that is done.
// Failure leaves 201, 202 or 203.
BOOL LprStartPrintJob(IniPort* port);
// Clears the error code, starts the job when no byte has been delivered yet and sends the
// block; the bytes sent are added to bytes delivered, also on failure.
BOOL LprWritePort(IniPort* port, const SendSource& source, DWORD length);
// The end byte of a file (0x00) and its acknowledgement.
BOOL sendEof(IniPort* port);
// The end of a job streamed without a byte count: the end of the data, then the daemon's
// answer within the port's time-out. 1 when it acknowledges (0x00) or closes without a word;
// else 0 with code 200 (a refusal), 2 or 3 (or unchanged when the job is being deleted).
BOOL LprEndStream(IniPort* port);
// The end of the job with the retries of the recovery: end of the data file, then the
// control file (sent again on the same connection after a failure).
BOOL LprEndDataSub(IniPort* port);

// The job number of the file names: the job id modulo 1000, printed "%03d".
inline DWORD LprJobNumber(DWORD jobId) {
  return jobId % 1000;
}
// Replaces every control character (bytes below 0x20, and 0x7F) by "?" in place, so that
// text from outside (host, queue, user and document names) can neither end a line of the
// control file or a command early nor add a line. One byte for one: lengths stay the same.
void MakeLprLineText(char* text);
// The local host name as it goes on the wire: gethostname into 65 bytes, made line text.
// Empty when the name can't be read.
void GetLprLocalHost(char* buffer, size_t size);
// UTF-16 text in the system code page, made line text; null text gives "". The caller
// frees the result with FreeSplMem. Null when memory runs out or the conversion fails.
char* LprWireText(const char16_t* text);

// The control file "H%s\nP%s\nJ%s\nf%s%03d%s\nU%s%03d%s\nN%s\n" of the local host, the job's
// user and document (null: empty) and the job id. *length receives its length, which is
// computed in advance as 24 + 3 x host + 2 x document + user bytes and is exactly what the
// buffer holds; one more byte holds a null that is not sent. The caller frees the buffer
// with FreeSplMem. Null when memory runs out or a name can't be converted.
char* LprAllocCtrlFile(const char* host, const char16_t* user, const char16_t* document,
                       DWORD jobId, DWORD* length);
// The control-file subcommand with the length, the control file, and its end byte.
BOOL sendCtrlSub(IniPort* port, const char* host, const char* control, DWORD length);
// Builds the control file from the job's level-1 information (user and document empty when
// there is no printer handle or the job can't be read) and sends it with sendCtrlSub.
BOOL sendCtrl(IniPort* port);
