// Tests of harbrane print through IPP ports, each command a process of its own, against real
// printers on loopback: a private cupsd raw queue and ippeveprinter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/print_fixture.h"
#include "platform/registry.h"
#include "testing/cups_daemon.h"
#include "testing/ipp_fault_printer.h"
#include "testing/ippeve_printer.h"
#include "testing/sha256.h"
#include "testing/test_data.h"
#include "testing/tiny_proxy.h"

namespace {

constexpr size_t kLarge = 64 << 20;

class IppPrint : public Print {
 protected:
  void AddIppPort(const std::string& name, const std::string& uri, bool chunked,
                  const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"add-port", "ipp", "--name", name, "--url", uri};
    if (chunked) arguments.push_back("--chunked");
    arguments.insert(arguments.end(), more.begin(), more.end());
    ProgramResult added = Harbrane(arguments);
    ASSERT_EQ(added.status, 0) << added.err;
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(IppPrint, JobsArriveByteForByteAtACupsRawQueueDirectlyAndThroughAProxy) {
  CupsDaemon cups;
  ASSERT_TRUE(cups.ok()) << "cupsd (package cups-daemon) did not start: " << cups.Log();
  TinyProxy proxy;
  ASSERT_TRUE(proxy.ok()) << "tinyproxy (package tinyproxy-bin) did not start: " << proxy.Log();
  struct Port {
    const char* name;
    bool chunked;
    std::vector<std::string> options;
    bool proxied;
  } ports[] = {
      {"IPPLEN", false, {}, false},
      {"IPPCHUNK", true, {}, false},
      // Sent while it is written, with the job's size from the spooler as Content-Length.
      {"IPPDIRECT", false, {"--non-spool"}, false},
      {"PROXYLEN", false, {"--proxy", proxy.address()}, true},
      {"PROXYCHUNK", true, {"--proxy", proxy.address()}, true},
      // The system's proxy: http_proxy in the environment of the print.
      {"SYSPROXY", true, {"--system-proxy"}, true},
  };
  for (const Port& port : ports) AddIppPort(port.name, cups.uri(), port.chunked, port.options);
  const std::vector<std::string> environment = {"http_proxy=http://" + proxy.address() + "/"};
  // 10000 bytes go as chunks of 4096, 4096 and 1808 (the ports' MaxChunk is 4096).
  unsigned seed = 0;
  for (size_t size : {size_t(0), size_t(1), size_t(10000), kLarge}) {
    for (const Port& port : ports) {
      SCOPED_TRACE(std::string(port.name) + " " + std::to_string(size));
      const size_t before = cups.DocumentPaths().size();
      const size_t relayed = Count(proxy.Log(), "Request (file descriptor");
      const std::string data = PatternedBytes(size, ++seed);
      ProgramResult printed =
          Harbrane({"print", "--port", port.name, WriteDocument("doc.bin", data)}, environment);
      EXPECT_EQ(printed.status, 0) << printed.err << cups.Log();
      std::vector<std::string> documents = cups.DocumentPaths();
      if (size == 0) {
        // An empty document sends nothing: there is no job to print.
        EXPECT_EQ(documents.size(), before);
        continue;
      }
      ASSERT_EQ(documents.size(), before + 1) << cups.Log();
      EXPECT_EQ(Sha256OfFile(documents.back()), Sha256Hex(data));
      // The printer check and the Print-Job, each through the proxy or not at all.
      EXPECT_EQ(Count(proxy.Log(), "Request (file descriptor") - relayed, port.proxied ? 2u : 0u)
          << proxy.Log();
    }
  }
  EXPECT_NE(proxy.Log().find("POST http://127.0.0.1:" + std::to_string(cups.port()) +
                             "/printers/raw HTTP/1.1"),
            std::string::npos)
      << proxy.Log();
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
}

TEST_F(IppPrint, PostScriptAndPdfArriveByteForByteAtIppEvePrinter) {
  struct Case {
    const char* name;
    std::string document;
    bool chunked;
  } cases[] = {
      {"doc.ps", PostScriptDocument(10000), false},  {"doc.ps", PostScriptDocument(10000), true},
      {"doc.pdf", PdfDocument(10000), false},        {"doc.pdf", PdfDocument(10000), true},
      {"big.ps", PostScriptDocument(kLarge), false}, {"big.pdf", PdfDocument(kLarge), true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.chunked ? " chunked" : ""));
    // A printer for each job: it takes one job at a time.
    IppEvePrinter printer("Harbrane", "Loopback");
    ASSERT_TRUE(printer.ok()) << "ippeveprinter (package cups-ipp-utils) did not start: "
                              << printer.Log();
    const std::string port = "IPP" + std::to_string(++index);
    AddIppPort(port, printer.uri(), c.chunked);
    ProgramResult printed = Harbrane({"print", "--port", port, WriteDocument(c.name, c.document)});
    EXPECT_EQ(printed.status, 0) << printed.err << printer.Log();
    std::vector<std::string> kept = printer.KeptDocuments();
    ASSERT_EQ(kept.size(), 1u) << printer.Log();
    EXPECT_TRUE(kept[0].ends_with(c.name[std::string(c.name).size() - 1] == 's' ? ".ps" : ".pdf"))
        << kept[0];
    EXPECT_EQ(Sha256OfFile(kept[0]), Sha256Hex(c.document));
  }
}

// A stopped queue that takes no jobs holds the job, asking again every 15 s, until it takes
// jobs again; then the job arrives whole.
TEST_F(IppPrint, AJobWaitsForAStoppedQueueThatRejectsJobs) {
  CupsDaemon cups;
  ASSERT_TRUE(cups.ok()) << "cupsd (package cups-daemon) did not start: " << cups.Log();
  ASSERT_TRUE(cups.Admin("/usr/sbin/cupsreject", {"raw"}));
  ASSERT_TRUE(cups.Admin("/usr/sbin/cupsdisable", {"raw"}));
  AddIppPort("IPP1", cups.uri(), true);
  const std::string data = PatternedBytes(50000, 7);
  std::unique_ptr<Background> print;
  ASSERT_NE(StartBlockedPrint(&print, "IPP1", WriteDocument("doc", data)), 0u);

  auto queries = [&] {
    const std::string log = cups.AccessLog();
    size_t count = 0;
    for (size_t at = log.find("Get-Printer-Attributes"); at != std::string::npos;
         at = log.find("Get-Printer-Attributes", at + 1)) {
      ++count;
    }
    return count;
  };
  Steady::time_point deadline = Steady::now() + std::chrono::seconds(60);
  while (queries() < 3 && Steady::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(queries(), 3u) << cups.AccessLog();
  EXPECT_TRUE(print->running());
  EXPECT_TRUE(cups.DocumentPaths().empty());

  ASSERT_TRUE(cups.Admin("/usr/sbin/cupsaccept", {"raw"}));
  EXPECT_EQ(print->Wait(), 0) << print->err();
  std::vector<std::string> documents = cups.DocumentPaths();
  ASSERT_EQ(documents.size(), 1u) << cups.Log();
  EXPECT_EQ(Sha256OfFile(documents[0]), Sha256Hex(data));
}

TEST_F(IppPrint, JobsArriveByteForByteAtACupsQueueThatAsksForBasicAuthentication) {
  // cupsd checks Basic credentials through PAM: a PAM service of the test's own, in a mount
  // namespace of cupsd, needs root (setup and CI run the tests as root).
  ASSERT_EQ(geteuid(), 0u) << "run as root: cupsd's PAM service of the test's own needs it";
  const std::string password = "p\xC3\xA4ss word";  // "päss word"
  CupsDaemon cups("harbrane", password);
  ASSERT_TRUE(cups.ok()) << "cupsd (package cups-daemon) did not start: " << cups.Log();
  TinyProxy proxy;
  ASSERT_TRUE(proxy.ok()) << "tinyproxy (package tinyproxy-bin) did not start: " << proxy.Log();
  auto addWithUser = [&](const std::string& name, std::vector<std::string> options,
                         const std::string& typed) {
    std::vector<std::string> arguments = {"add-port",         "ipp",    "--name",  name, "--url",
                                          cups.uri("secure"), "--user", "harbrane"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProgramResult added = Harbrane(arguments, {}, typed + "\n");
    ASSERT_EQ(added.status, 0) << added.err;
  };
  addWithUser("AUTHLEN", {}, password);
  addWithUser("AUTHCHUNK", {"--chunked"}, password);
  addWithUser("AUTHPROXY", {"--chunked", "--proxy", proxy.address()}, password);
  unsigned seed = 100;
  for (size_t size : {size_t(0), size_t(1), size_t(10000), kLarge}) {
    for (const char* port : {"AUTHLEN", "AUTHCHUNK", "AUTHPROXY"}) {
      SCOPED_TRACE(std::string(port) + " " + std::to_string(size));
      const size_t before = cups.DocumentPaths().size();
      const std::string data = PatternedBytes(size, ++seed);
      ProgramResult printed = Harbrane({"print", "--port", port, WriteDocument("doc.bin", data)});
      EXPECT_EQ(printed.status, 0) << printed.err << cups.Log();
      std::vector<std::string> documents = cups.DocumentPaths();
      ASSERT_EQ(documents.size(), before + (size ? 1 : 0)) << cups.Log();
      if (size) {
        EXPECT_EQ(Sha256OfFile(documents.back()), Sha256Hex(data));
      }
    }
  }
  EXPECT_EQ(Count(cups.AccessLog(), "- harbrane ["), 3u * 3u * 2u) << cups.AccessLog();

  // Without credentials, or with a wrong password, the scheduler takes no job.
  AddIppPort("NOAUTH", cups.uri("secure"), true);
  addWithUser("WRONG", {}, "wrong");
  for (const char* port : {"NOAUTH", "WRONG"}) {
    SCOPED_TRACE(port);
    const size_t before = cups.DocumentPaths().size();
    ProgramResult printed =
        Harbrane({"print", "--port", port, WriteDocument("doc.bin", PatternedBytes(10000, 1))});
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(cups.DocumentPaths().size(), before);
  }
  EXPECT_EQ(Count(cups.AccessLog(), "Print-Job successful-ok"), 3u * 3u) << cups.AccessLog();
}

// Basic authentication with the credentials given to add-port, or with those the password
// prompt gives when the printer asks for them; user names and passwords outside ASCII go as
// UTF-8.
TEST_F(IppPrint, BasicAuthenticationWithStoredCredentialsOrThePasswordPrompt) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  const std::string credentials = "Basic SsO8cmdlbjpww6Rzc3dvcmQ=";  // "Jürgen:pässword"
  printer.RequireAuthorization(credentials);
  ProgramResult added = Harbrane({"add-port", "ipp", "--name", "AUTH", "--url", printer.uri(),
                                  "--chunked", "--user", "J\xC3\xBCrgen"},
                                 {}, "p\xC3\xA4ssword\n");
  ASSERT_EQ(added.status, 0) << added.err;
  AddIppPort("NOAUTH", printer.uri(), true);
  const std::string data = PatternedBytes(10000, 5);
  const std::string document = WriteDocument("doc", data);
  const unsigned kPrintJob = 0x0002;

  // Stored credentials go with every request.
  ProgramResult printed = Harbrane({"print", "--port", "AUTH", document});
  EXPECT_EQ(printed.status, 0) << printed.err;
  std::vector<IppFaultRequest> requests = printer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const IppFaultRequest& request : requests) {
    EXPECT_EQ(request.authorization, credentials);
    EXPECT_FALSE(request.refused);
  }
  EXPECT_EQ(requests[1].operation, kPrintJob);
  EXPECT_EQ(requests[1].document, data);

  // No credentials and nobody to type them: the prompt is cancelled and the job fails.
  printed = Harbrane({"print", "--port", "NOAUTH", document});
  EXPECT_EQ(printed.status, 1);
  requests = printer.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[2].refused);
  EXPECT_EQ(requests[2].authorization, "");

  // Stored credentials with Basic authentication off: the printer's 401 brings the prompt,
  // which the unattended policy answers with them; the job then goes through.
  {
    const std::u16string monitor =
        u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane Port";
    RegKey key;
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, monitor.c_str(), KEY_ALL_ACCESS, key.put(), nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1, off = 0;
    ASSERT_EQ(SetRegValue(key.get(), u"UnattendedPassword", REG_DWORD, &on, sizeof(on)),
              ERROR_SUCCESS);
    RegKey port;
    ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, (monitor + u"\\Ports\\AUTH").c_str(), KEY_ALL_ACCESS,
                         port.put()),
              ERROR_SUCCESS);
    ASSERT_EQ(SetRegValue(port.get(), u"Base64", REG_DWORD, &off, sizeof(off)), ERROR_SUCCESS);
  }
  printed = Harbrane({"print", "--port", "AUTH", document});
  EXPECT_EQ(printed.status, 0) << printed.err;
  requests = printer.Requests();
  // The refused check, the check again with the credentials, the check after the first
  // block (an error was pending), the job.
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_TRUE(requests[3].refused);
  for (size_t i = 4; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].authorization, credentials) << i;
    EXPECT_FALSE(requests[i].refused) << i;
  }
  EXPECT_EQ(requests.back().operation, kPrintJob);
  EXPECT_EQ(requests.back().document, data);
}

}  // namespace
