// A real line printer daemon for tests, started by scripts/lpd_peer.sh on loopback.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "testing/temp_dir.h"
#include "testing/test_data.h"

// The path of scripts/lpd_peer.sh in the source tree.
std::string LpdPeerScript();

// One daemon started by lpd_peer.sh for a test and stopped (with all it started) at the end.
// arguments: the kind ("bsd", "lprng", "cups") and what follows the folder and the port.
class LpdDaemon {
 public:
  LpdDaemon(const TempDir& dir, const std::string& name, std::vector<std::string> arguments);
  ~LpdDaemon();
  LpdDaemon(const LpdDaemon&) = delete;
  LpdDaemon& operator=(const LpdDaemon&) = delete;

  // Waits until the daemon listens; false with the script's output when it did not start.
  bool WaitReady(std::string* why);

  WORD port() const { return port_; }
  const std::string& folder() const { return folder_; }
  std::string queue() const { return folder_ + "/queue"; }
  // What the script and the daemons wrote on their output.
  std::string output() const { return ReadWholeFile(folder_ + ".out"); }

 private:
  // Collects the script's process within the time; true when it has ended.
  bool Reap(std::chrono::milliseconds within);

  std::string folder_;
  WORD port_;
  pid_t pid_ = -1;
};
