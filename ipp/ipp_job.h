// The IPP port's job engine: the printer check before a job, the job connection, sending the
// job data with retries, the end of the body and the reply, and the printer-status watch.
#pragma once

#include "core/port.h"

// Waits of the engine, in clock ms.
constexpr DWORD kIppNotAcceptingWait = 15000;  // a printer that takes no jobs
constexpr DWORD kIppWatchInterval = 30000;     // between two queries of the status watch
constexpr DWORD kIppWatchEndPoll = 1000;       // looks at whether the watch has ended

// The printer status bit of a printer that is simply busy (IniPort::printerState).
constexpr DWORD PRINTER_STATUS_PROCESSING = 0x4000;

// Status bits of the status watch: wanted, and running.
constexpr DWORD kPortIppWatchWant = kPortIppStatus1;
constexpr DWORD kPortIppWatchRun = kPortIppStatus2;

// Sets and then clears bits of the port's status under SpoolerSection.
void SetPortStatus(IniPort* port, DWORD set, DWORD clear);

// Sends one piece on the socket, and after a failure asks the recovery whether to go on with
// what is left: 1 when all of it went out; 0 when the job is stopped or the retry was declined
// (then the spooler job is cancelled). *sent grows by the bytes sent.
BOOL IppSendDataSub(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                    DWORD flags);

// Asks the printer (query kind of GetPrinterAttributes) before or during a job, after
// stopping a running status watch: 1 when the job may go on. Codes: 100 the printer could not
// be asked, 105 time-out, 106 not accepting jobs (after a wait of 15 s). A busy printer
// without an error reason marks the port processing; a stopped printer with an error reason
// starts the status watch.
BOOL IppChkPrnStatus(IniPort* port, DWORD query);

// The status watch: a thread that asks the printer every 30 s while it reports an error and
// the job is open. It asks on a connection and with error fields of its own, and hands the
// printer state and severity to the port under SpoolerSection, so the job's own error code is
// never touched.
BOOL GetPrnStatusCreateThread(IniPort* port);
DWORD GetPrnStatus(void* watch);
// Stops the watch and waits for its thread; 1 when it has ended (also when none ran).
BOOL GetPrnStatusExitThread(IniPort* port);

// Checks the printer and, for the first bytes of the job, opens the job connection and sends
// the Print-Job request: 1 when the job data may follow.
BOOL IppStartPrintJob(IniPort* port);
// Sends one block (starting the job first when no byte has been delivered yet) and adds the
// payload bytes to bytes delivered; *sent receives them. 1 when all was sent.
BOOL IppWritePort(IniPort* port, const BYTE* data, DWORD length, DWORD* sent);
// After a block went out: re-reads the printer state when an error was pending or a watch
// was running, and closes the retry prompt.
void JobStateCleanup(IniPort* port);
// Sends the last chunk, asking the recovery after each failure: 1 when it went out.
BOOL IppEndDataSub(IniPort* port);

// Slot 5: delivers one block, retrying as the recovery decides; a declined retry cancels the
// spooler job and aborts the connection.
BOOL IppOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written);
// Slot 6: ends the body, reads and decodes the reply and closes the connection: 1 when the
// printer took the job. An IPP status of the error classes is shown to the user.
BOOL IppEndData(IniPort* port);
