// A real CUPS scheduler for tests: a private cupsd on loopback with a raw queue that keeps the
// documents it receives.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"
#include "testing/temp_dir.h"

class CupsDaemon {
 public:
  // Starts cupsd with a configuration, spool and state folders of its own, listening on a
  // free loopback port, and adds the raw queue "raw" (printing to /dev/null, its documents
  // preserved in the spool folder). ok() is false when cupsd is missing or did not come up.
  CupsDaemon();
  // The same with a second raw queue, "secure", that asks for Basic authentication and takes
  // only this user and password. cupsd checks Basic credentials through its PAM service; that
  // service is replaced by one of the test's own inside a mount namespace of cupsd alone
  // (unshare), so this needs root.
  CupsDaemon(const std::string& user, const std::string& password);
  // Stops cupsd.
  ~CupsDaemon();
  CupsDaemon(const CupsDaemon&) = delete;
  CupsDaemon& operator=(const CupsDaemon&) = delete;

  bool ok() const { return port_ != 0; }
  WORD port() const { return port_; }
  // ipp://127.0.0.1:<port>/printers/<queue>
  std::string uri(const std::string& queue = "raw") const;
  // ipps://127.0.0.1:<port>/printers/<queue>: the same port, as cupsd takes a TLS handshake
  // for what it is and answers it with a self-signed certificate it makes in a keychain
  // folder of its own.
  std::string secureUri(const std::string& queue) const;
  // Runs a CUPS administration command (cupsreject, cupsdisable, cupsaccept, cupsenable,
  // lpadmin) against this scheduler: the program's name and its arguments after "-h".
  bool Admin(const std::string& program, const std::vector<std::string>& arguments);
  // The preserved documents of the jobs received so far, in job order.
  std::vector<std::string> DocumentPaths() const;
  // The requests the scheduler answered, one line each (with the IPP operation).
  std::string AccessLog() const;
  // The scheduler's error log and what it wrote, for a failure message.
  std::string Log() const;

 private:
  void Run();
  bool Start(WORD port);
  bool WriteAuthentication(const std::string& user, const std::string& password);

  TempDir dir_;
  bool secure_ = false;
  pid_t pid_ = -1;
  WORD port_ = 0;
};
