// The mail program's own settings: "Mailhand.ini" in the install folder, section [SMTP].
#pragma once

#include <string>

#include "platform/win_types.h"

enum class TlsMode {
  kAuto,      // STARTTLS when the server offers it, else plain
  kStartTls,  // STARTTLS, or fail
  kImplicit,  // TLS from the first byte (port 465)
  kNone,      // never TLS
};

struct ProgramSettings {
  WORD port = 25;                // Port
  TlsMode tls = TlsMode::kAuto;  // TLS: auto, starttls, implicit, none (465: implicit)
  std::string caFile;            // CAFile: trusted certificates (PEM) instead of the system's
  bool verify = true;            // Verify: 0 accepts any certificate (a test server only)
  bool plainAuth = false;        // PlainAuth: 1 allows logging in without TLS
  DWORD timeoutSeconds = 60;     // Timeout: for the connection and for each reply
};

// The install folder: the monitor key's "InstallPath", else the program's own folder.
std::string GetMailInstallFolder();

// Reads folder/Mailhand.ini (a missing file gives the defaults). False with *problem when
// a value is present but unusable.
bool ReadProgramSettings(const std::string& folder, ProgramSettings* settings,
                         std::string* problem);
