// The print job pipeline: StartDocPort, WritePort, EndDocPort and the job-check thread.
// The job calls run on the spooler's thread of the port's job, never with SpoolerSection held.
#pragma once

#include "core/port.h"

constexpr DWORD kDeliveryBufferSize = 16384;
// The largest piece of a file range that WritePortFromFile hands to a kind that takes its
// blocks from memory.
constexpr DWORD kFileRangePieceSize = 131072;
constexpr DWORD kJobCheckInterval = 15000;  // ms

BOOL StartDocPort(HANDLE port, char16_t* printerName, DWORD jobId, DWORD level, BYTE* docInfo);
BOOL WritePort(HANDLE port, BYTE* data, DWORD size, DWORD* written);
// Ends the job: delivers what is due and lets the kind finish it. A job that the spooler is
// deleting (JOB_STATUS_DELETING or JOB_STATUS_DELETED; the spooler's way to say that its
// document failed), that lost a block or whose spool file is incomplete fails instead: its
// connection is aborted, the kind never ends it as whole (no LPR control file), and a deleted
// job is not reported sent to the printer.
BOOL EndDocPort(HANDLE port);
// Ends a job still open on the port as failed (aborted connection, not reported sent): what
// ClosePort does when the spooler closes the port without ending the job. TRUE.
BOOL AbortDocPort(HANDLE port);

constexpr DWORD kPrinterOpenTries = 120;
constexpr DWORD kPrinterOpenWait = 500;  // ms
constexpr DWORD kJobInfoTries = 120;
constexpr DWORD kJobCheckBufferSize = 4096;
// Characters of a spool file path, terminator included.
constexpr DWORD kSpoolPathLength = 260;

// Opens the printer into the port's printer handle (null on failure) and keeps its
// attributes word (0 when it can't be read).
void GetIniTimeouts(const char16_t* printerName, IniPort* port);
// 1 go on, 0 cancel: asks about bidirectional support when the printer has it on and the
// port has not been told to stop warning.
BOOL ChkPrnBidiSetting(IniPort* port, const char16_t* portName);
// Chooses direct (0) or spooled (1) mode and the byte count to announce; keeps copies of the
// job's user and document names in the port. Always succeeds.
BOOL GetJobInfo(IniPort* port, DWORD jobId, DWORD* spooledMode, DWORD* bytesToDeliver);
// GetJobW level 2, tried up to 120 times while it fails for a reason other than the buffer
// size. A call with *size 0 is the sizing call: it succeeds when *size now holds the size.
BOOL GetJobInfoSub(HANDLE printer, DWORD jobId, BYTE* buffer, DWORD* size);
// The temporary folder without a trailing separator.
BOOL GetSpoolDir(char16_t* buffer, DWORD length);
// "%s\~ZUL%03d.PRN": the job's spool file in the folder, the job id modulo 1000.
BOOL GetSpoolFileName(char16_t* buffer, DWORD length, const char16_t* folder, DWORD jobId);
// Opens the job's spool file in the temporary folder (see CreateSpoolFile: never a link or a
// file of another user) and stores its full name in path. keep: the file stays after closing
// (the e-mail kind), else it is deleted on close. INVALID_HANDLE_VALUE on failure.
HANDLE OpenJobSpoolFile(DWORD jobId, bool keep, char16_t* path, DWORD pathLength);
// The job's status word from the spooler now; false when it can't be read.
BOOL GetJobStatus(IniPort* port, DWORD* status);
// 1 go on, 0 stop (the job is being deleted); while the job is paused, waits 15 s and reads
// the status again (a job that can no longer be read is not held). REQUIRES: SpoolerSection
// not held.
BOOL ChkJobStatus(IniPort* port, DWORD status);
// 1 when the status last polled by the job-check thread says the job is being deleted (or
// has been).
BOOL ChkJobStop(IniPort* port);
// The same test on a status read from the spooler now.
BOOL ChkJobStopEx(IniPort* port);
// Starts the job-check thread: bit 0x100, an auto-reset event, the thread at lowest priority.
BOOL ChkJobCreateThread(IniPort* port);
// The thread's routine; the parameter is the port. Polls the job's status every 15 s (or
// when its event is signalled); ends when bit 0x100 or 0x001 clears.
DWORD ChkJobThread(void* port);
// Stops the job-check thread and waits for it; 1 when it has ended.
BOOL ChkJobExitThread(IniPort* port);
// Delivers the spool file through the kind's Out operation, asking before each new attempt.
BOOL SpoolDataOut(IniPort* port);
// One attempt from bytes delivered on: 1 when the whole spool file was delivered.
BOOL SpoolDataOutSub(IniPort* port, BYTE* buffer, DWORD bufferSize);
// Releases the job's printer, spool file and names, and closes the connection (resetting it
// when abort is 1). EndDocPort has told the spooler that the job was sent to the printer
// before, unless the spooler is deleting the job.
BOOL ClosePortInfo(IniPort* port, BOOL abort);
