// The harbrane commands on queued jobs and printers: jobs, cancel, pause, resume, printer add.
#pragma once

#include "host/command_line.h"
#include "host/monitor_loader.h"

// The status words of a job's status bits, joined by ","; "queued" when none is set.
std::string DescribeJobStatus(DWORD status);

// Each returns the program's exit status: 0 done, 1 refused or failed, 2 wrong usage.
int RunJobsCommand(const CommandLine& line);
// cancel, pause or resume ID, as the spooler's SetJobW does them.
int RunJobControlCommand(const CommandLine& line);
// printer add NAME --port PORT [--bidi]
int RunPrinterCommand(const CommandLine& line, const LoadedMonitor& monitor);
