// Settings records of each port kind, filled from the options of "harbrane add-port".
#pragma once

#include <string>

#include "email/smtp_port.h"
#include "host/command_line.h"
#include "ipp/ipp_port.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

// Each fills the record from the options and checks them; false with *error naming the
// problem (a missing option, a text too long for its field, a bad number or URL).
bool BuildRawSettings(const CommandLine& line, RawPort* settings, std::string* error);
bool BuildLprSettings(const CommandLine& line, LprPort* settings, std::string* error);
bool BuildIppSettings(const CommandLine& line, IppPort* settings, std::string* error);
// The e-mail port's password (plain, UTF-8) comes from standard input, never the command line.
bool BuildSmtpSettings(const CommandLine& line, const std::string* password, SmtpPort* settings,
                       std::string* error);

// A TCP port number: decimal digits only, 1 to 65535.
bool ParsePortNumber(const std::string& text, DWORD* value);
