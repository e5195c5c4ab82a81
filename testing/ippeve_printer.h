// A real IPP printer for tests: ippeveprinter on loopback, with a D-Bus system bus of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/win_types.h"
#include "testing/private_bus.h"
#include "testing/temp_dir.h"

class IppEvePrinter {
 public:
  // Starts a private dbus-daemon (a session bus) and ippeveprinter (make and model as given, taking
  // PDF and PostScript, printing with /bin/true, keeping its spool files: "<job id>-<name>.pdf" or
  // ".ps") listening on localhost, and waits until it accepts
  // connections. ok() is false when either program is missing or did not come up.
  IppEvePrinter(const std::string& make, const std::string& model);
  // Stops both programs.
  ~IppEvePrinter();
  IppEvePrinter(const IppEvePrinter&) = delete;
  IppEvePrinter& operator=(const IppEvePrinter&) = delete;

  bool ok() const { return port_ != 0; }
  WORD port() const { return port_; }
  // The printer's URI with a host of /etc/hosts: ipp://localhost:<port>/ipp/print.
  std::string uri() const;
  // The documents it kept: every file of its spool folder but the print command's outputs.
  std::vector<std::string> KeptDocuments() const;
  // What the programs wrote to standard error, for a failure message.
  std::string Log() const;

 private:
  bool StartPrinter(WORD port);
  void Stop(pid_t* pid);

  TempDir dir_;
  std::string spool_;
  PrivateBus bus_{PrivateBus::Policy::kSession};
  pid_t printer_ = -1;
  WORD port_ = 0;
};
