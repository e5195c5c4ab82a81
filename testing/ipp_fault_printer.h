// An IPP printer of our own on loopback for what real printers do not do on request: report
// a state chosen by the test (processing, stopped with an error reason, not accepting jobs)
// and hold the body of a Print-Job unread until the test lets it through.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_types.h"

// What the printer says of itself in replies to Get-Printer-Attributes.
struct IppFaultState {
  int state = 3;                             // printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons{"none"};  // printer-state-reasons
  bool accepting = true;                     // printer-is-accepting-jobs
};

// One request the printer answered.
struct IppFaultRequest {
  unsigned operation = 0;      // operation-id
  uint32_t requestId = 0;      // request-id
  bool chunked = false;        // the body came with Transfer-Encoding: chunked
  std::vector<size_t> chunks;  // the sizes of its chunks, when chunked
  std::string authorization;   // the value of its Authorization header, if any
  bool refused = false;        // answered 401: its credentials were missing or wrong
  std::string document;        // Print-Job: the bytes after the IPP message
};

class IppFaultPrinter {
 public:
  // Listens on 127.0.0.1 on an ephemeral port; ok() is false when it could not.
  IppFaultPrinter();
  // Closes every connection and waits for its threads.
  ~IppFaultPrinter();
  IppFaultPrinter(const IppFaultPrinter&) = delete;
  IppFaultPrinter& operator=(const IppFaultPrinter&) = delete;

  bool ok() const { return listener_ >= 0; }
  WORD port() const { return port_; }
  std::string uri() const;

  void SetState(const IppFaultState& state);
  // From now on every request without exactly this Authorization value ("Basic ...") is
  // answered 401 Unauthorized after its body was read.
  void RequireAuthorization(const std::string& authorization);
  // While held, a Print-Job's body is not read (its connection takes a small receive buffer)
  // until Release.
  void HoldJobs();
  void Release();

  // A copy of the requests answered so far, in the order they were complete.
  std::vector<IppFaultRequest> Requests();
  // How many Get-Printer-Attributes requests were answered.
  size_t StateQueries();
  // Waits (at most timeoutMs real ms) until check holds for the requests.
  bool WaitFor(const std::function<bool(const std::vector<IppFaultRequest>&)>& check,
               int timeoutMs = 60000);
  // True when a Print-Job connection is waiting to be released.
  bool JobHeld();

 private:
  void Accept();
  void Serve(int connection);
  bool ReadRequest(int connection, IppFaultRequest* request, bool* holdBody);
  std::string Reply(const IppFaultRequest& request);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  WORD port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  IppFaultState state_;
  std::string authorization_;
  bool hold_ = false;
  bool stopping_ = false;
  int heldJobs_ = 0;
  uint32_t nextJobId_ = 1;
  std::vector<IppFaultRequest> requests_;
  std::vector<std::thread> sessions_;
  std::vector<int> connections_;
};
