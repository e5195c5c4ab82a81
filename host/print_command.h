// The harbrane print command: one document as a job through a port of the monitor.
#pragma once

#include "host/command_line.h"
#include "host/monitor_loader.h"

// harbrane print --port NAME [--printer P] [--user U] [--title T] [--datatype D] FILE|-
// Exit status 0 only when the job reached the printer: EndDocPort succeeded, every block was
// taken and the job was not cancelled; 1 otherwise, 2 for wrong usage.
int RunPrintCommand(const CommandLine& line, const LoadedMonitor& monitor);
