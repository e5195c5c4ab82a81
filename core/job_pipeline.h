// The print job pipeline: StartDocPort, WritePort, EndDocPort and the job-check thread.
#pragma once

#include "core/port.h"

constexpr DWORD kDeliveryBufferSize = 16384;
constexpr DWORD kJobCheckInterval = 15000;  // ms

BOOL StartDocPort(HANDLE port, char16_t* printerName, DWORD jobId, DWORD level, BYTE* docInfo);
BOOL WritePort(HANDLE port, BYTE* data, DWORD size, DWORD* written);
BOOL EndDocPort(HANDLE port);

void GetIniTimeouts(const char16_t* printerName, IniPort* port);
BOOL ChkPrnBidiSetting(IniPort* port, const char16_t* portName);
BOOL GetJobInfo(IniPort* port, DWORD jobId, DWORD* spooledMode, DWORD* bytesToDeliver);
BOOL GetSpoolDir(char16_t* buffer, DWORD length);
// The job's status word from the spooler now; false when it can't be read.
BOOL GetJobStatus(IniPort* port, DWORD* status);
// 1 go on, 0 stop (the job is being deleted); waits while the job is paused.
BOOL ChkJobStatus(IniPort* port, DWORD status);
// 1 when the status last polled by the job-check thread says the job is being deleted.
BOOL ChkJobStop(IniPort* port);
// The same test on a status read from the spooler now.
BOOL ChkJobStopEx(IniPort* port);
BOOL ChkJobCreateThread(IniPort* port);
BOOL ChkJobExitThread(IniPort* port);
BOOL SpoolDataOut(IniPort* port);
BOOL SpoolDataOutSub(IniPort* port, BYTE* buffer, DWORD bufferSize);
BOOL ClosePortInfo(IniPort* port, BOOL abort);
