// Starting a daemon of a test peer and waiting until it listens on loopback.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win_types.h"

// Starts program with argv (standard input /dev/null, standard output and error appended to
// outputPath) and waits until something listens on 127.0.0.1:port. The daemon's pid; -1 when
// it could not start, ended first (the port was taken) or did not listen within wait (it is
// then stopped).
pid_t StartListeningDaemon(const char* program, std::vector<std::string> argv,
                           const std::string& outputPath, WORD port,
                           std::chrono::milliseconds wait);
