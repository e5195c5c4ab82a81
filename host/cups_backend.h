// harbrane as a CUPS backend: CUPS's backend folder holds it as "harbrane", the scheme of the
// device URIs harbrane:/PORTNAME, so that a CUPS queue prints through a port.
#pragma once

// The exit statuses CUPS reads from a backend that this one gives.
enum CupsBackendStatus {
  kCupsBackendOk = 0,      // printed
  kCupsBackendFailed = 1,  // failed; the queue's error policy decides
  kCupsBackendStop = 4,    // the queue can't print at all: it is stopped
  kCupsBackendRetry = 6,   // a passing failure: the job is tried again later
};

// Whether CUPS runs this program as its backend: with a device URI of the scheme as argv[0],
// or as $DEVICE_URI with a job's number and the other job arguments (a job); or as
// "harbrane" without arguments in the scheduler's environment ($CUPS_SERVERBIN set) to list
// the devices.
bool IsCupsBackendRun(int argc, char** argv);
// Without arguments: one line per stored port,
//   network harbrane:/NAME "Harbrane Port" "NAME (DESCRIPTION)" "" ""
// With job-id user title copies options [file]: prints the file copies times within one
// job, or standard input once, through the port the device URI ($DEVICE_URI, else argv[0])
// names, in the registry its registry= option names (else the usual one). What the job
// waits for goes to standard error as STATE: and INFO: lines, a failure as an ERROR: line.
// SIGTERM cancels the job. Returns a CupsBackendStatus.
int RunCupsBackend(int argc, char** argv);
