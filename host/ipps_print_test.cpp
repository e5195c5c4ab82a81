// Tests of IPP ports over TLS, each command a process of its own: a private cupsd that takes
// a queue's jobs over TLS only, directly and through tinyproxy, and a printer of our own behind
// a TLS front whose certificate the test chooses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/print_fixture.h"
#include "testing/cups_daemon.h"
#include "testing/ipp_fault_printer.h"
#include "testing/plain_http_server.h"
#include "testing/sha256.h"
#include "testing/test_certificates.h"
#include "testing/test_data.h"
#include "testing/tiny_proxy.h"
#include "testing/tls_front.h"

namespace {

constexpr size_t kLarge = 64 << 20;
constexpr char kFingerprintLine[] = "SHA-256 fingerprint: ";

// The fingerprint add-port showed, or "".
std::string ShownFingerprint(const std::string& err) {
  size_t at = err.find(kFingerprintLine);
  if (at == std::string::npos) return "";
  return err.substr(at + sizeof(kFingerprintLine) - 1, 95);
}

class IppsPrint : public Print {
 protected:
  ProgramResult AddPort(const std::string& name, const std::string& url,
                        const std::vector<std::string>& more = {},
                        const std::vector<std::string>& environment = {},
                        const std::string& input = "") {
    std::vector<std::string> arguments = {"add-port", "ipp", "--name", name, "--url", url};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Harbrane(arguments, environment, input);
  }
};

TEST_F(IppsPrint, JobsArriveByteForByteAtACupsQueueOverTlsWithBasicAuthentication) {
  // cupsd checks Basic credentials through PAM: a PAM service of the test's own, in a mount
  // namespace of cupsd, needs root (setup and CI run the tests as root).
  ASSERT_EQ(geteuid(), 0u) << "run as root: cupsd's PAM service of the test's own needs it";
  const std::string password = "tls p\xC3\xA4ss";
  CupsDaemon cups("harbrane", password);
  ASSERT_TRUE(cups.ok()) << "cupsd (package cups-daemon) did not start: " << cups.Log();
  TinyProxy proxy;
  ASSERT_TRUE(proxy.ok()) << "tinyproxy (package tinyproxy-bin) did not start: " << proxy.Log();

  // cupsd's own certificate is self-signed: refused until it is accepted by its fingerprint.
  const std::string url = cups.secureUri("secure");
  ProgramResult refused = AddPort("UNSEEN", url);
  EXPECT_EQ(refused.status, 1);
  const std::string fingerprint = ShownFingerprint(refused.err);
  ASSERT_EQ(fingerprint.size(), 95u) << refused.err;
  EXPECT_NE(refused.err.find("--accept-certificate " + fingerprint), std::string::npos)
      << refused.err;
  EXPECT_EQ(Harbrane({"show", "UNSEEN"}).status, 1) << "not added";

  const std::vector<std::string> pinned = {"--accept-certificate", fingerprint, "--user",
                                           "harbrane"};
  struct Port {
    const char* name;
    std::vector<std::string> options;
  } ports[] = {
      {"TLSLEN", {}},
      {"TLSCHUNK", {"--chunked"}},
      {"TLSPROXYLEN", {"--proxy", proxy.address()}},
      {"TLSPROXYCHUNK", {"--chunked", "--proxy", proxy.address()}},
  };
  for (const Port& port : ports) {
    std::vector<std::string> options = port.options;
    options.insert(options.end(), pinned.begin(), pinned.end());
    ProgramResult added = AddPort(port.name, url, options, {}, password + "\n");
    ASSERT_EQ(added.status, 0) << added.err;
    // The password is protected by TLS: show has no warning for it.
    EXPECT_EQ(Harbrane({"show", port.name}).out.find("unencrypted"), std::string::npos);
  }
  unsigned seed = 300;
  for (size_t size : {size_t(0), size_t(1), size_t(10000), kLarge}) {
    for (const Port& port : ports) {
      SCOPED_TRACE(std::string(port.name) + " " + std::to_string(size));
      const size_t before = cups.DocumentPaths().size();
      const std::string data = PatternedBytes(size, ++seed);
      ProgramResult printed =
          Harbrane({"print", "--port", port.name, WriteDocument("doc.bin", data)});
      EXPECT_EQ(printed.status, 0) << printed.err << cups.Log();
      std::vector<std::string> documents = cups.DocumentPaths();
      ASSERT_EQ(documents.size(), before + (size ? 1 : 0)) << cups.Log();
      if (size) {
        EXPECT_EQ(Sha256OfFile(documents.back()), Sha256Hex(data));
      }
    }
  }
  // The tunnels: one CONNECT to the scheduler for each connection of a proxied job.
  EXPECT_NE(proxy.Log().find("CONNECT 127.0.0.1:" + std::to_string(cups.port())), std::string::npos)
      << proxy.Log();

  // The same queue over plain IPP: the password goes in clear, and show says so.
  ProgramResult added =
      AddPort("PLAIN", cups.uri("secure"), {"--user", "harbrane"}, {}, password + "\n");
  ASSERT_EQ(added.status, 0) << added.err;
  ProgramResult shown = Harbrane({"show", "PLAIN"});
  EXPECT_NE(shown.out.find("Warning: Basic authentication over plain HTTP: the password travels "
                           "unencrypted"),
            std::string::npos)
      << shown.out;
}

// show tells of a password that goes in clear: Basic authentication over http:// or ipp://.
TEST_F(IppsPrint, ShowWarnsOfAPasswordSentUnencrypted) {
  // Nobody listens on port 1: an accepted fingerprint is then taken unchecked.
  const std::string pin(64, 'A');
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::string> options;
    bool warned;
  } cases[] = {
      {"CLEARIPP", "ipp://127.0.0.1:1/ipp", {"--user", "alice"}, true},
      {"CLEARHTTP", "http://127.0.0.1:1/ipp", {"--user", "alice"}, true},
      {"NOUSER", "ipp://127.0.0.1:1/ipp", {}, false},
      {"TLSIPPS",
       "ipps://127.0.0.1:1/ipp",
       {"--user", "alice", "--accept-certificate", pin},
       false},
      {"TLSHTTPS",
       "https://127.0.0.1:1/ipp",
       {"--user", "alice", "--accept-certificate", pin},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramResult added = AddPort(c.name, c.url, c.options, {}, "secret\n");
    ASSERT_EQ(added.status, 0) << added.err;
    ProgramResult shown = Harbrane({"show", c.name});
    EXPECT_EQ(shown.out.find("the password travels unencrypted") != std::string::npos, c.warned)
        << shown.out;
  }
  // Without a fingerprint an unreachable TLS printer's port is not added.
  ProgramResult unchecked = AddPort("UNCHECKED", "ipps://127.0.0.1:1/ipp");
  EXPECT_EQ(unchecked.status, 1);
  EXPECT_NE(unchecked.err.find("cannot check the printer's certificate"), std::string::npos)
      << unchecked.err;
}

// The certificates a printer may present, and what becomes of add-port and of a job.
TEST_F(IppsPrint, CertificatesAreVerifiedOrAcceptedByFingerprintAndNeverChangeSilently) {
  const TestCertificate authority = MakeTestCertificate("Harbrane Test CA", -1, 30, nullptr, true);
  const TestCertificate trusted = MakeTestCertificate("localhost", -1, 30, &authority);
  const TestCertificate otherName = MakeTestCertificate("elsewhere.test", -1, 30, &authority);
  const TestCertificate expired = MakeTestCertificate("localhost", -30, -1, &authority);
  const TestCertificate own = MakeTestCertificate("localhost", -1, 3650);
  const TestCertificate renewed = MakeTestCertificate("localhost", -1, 3650);
  for (const TestCertificate* made : {&authority, &trusted, &otherName, &expired, &own, &renewed}) {
    ASSERT_FALSE(made->certificate.empty());
  }
  // The test authority is the trust store of every command.
  const std::string trustStore = WriteDocument("authority.pem", authority.certificate);
  const std::vector<std::string> environment = {"SSL_CERT_FILE=" + trustStore,
                                                "SSL_CERT_DIR=" + dir_.file("none"), kFastClock};

  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  TlsFront front(printer.port());
  ASSERT_TRUE(front.ok());
  const std::string url = "ipps://localhost:" + std::to_string(front.port()) + "/ipp/print";
  auto jobsPrinted = [&] {
    size_t count = 0;
    for (const IppFaultRequest& request : printer.Requests()) count += request.operation == 2;
    return count;
  };
  auto print = [&](const std::string& port, const std::string& data) {
    return Harbrane({"print", "--port", port, WriteDocument("doc.bin", data)}, environment);
  };

  // A chain to a trusted authority, for the name in the URL: added without a question.
  front.SetCertificate(trusted);
  ProgramResult added = AddPort("VERIFIED", url, {"--chunked"}, environment);
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(Harbrane({"show", "VERIFIED"}).out.find("CertificateSha256"), std::string::npos);
  const std::string data = PatternedBytes(10000, 7);
  ProgramResult printed = print("VERIFIED", data);
  EXPECT_EQ(printed.status, 0) << printed.err;
  ASSERT_EQ(jobsPrinted(), 1u);
  EXPECT_EQ(printer.Requests().back().document, data);

  // A certificate of the printer's own: refused with its fingerprint shown, then accepted by it.
  front.SetCertificate(own);
  ProgramResult refused = AddPort("OWN", url, {}, environment);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(ShownFingerprint(refused.err), own.fingerprint) << refused.err;
  EXPECT_NE(refused.err.find("self-signed"), std::string::npos) << refused.err;
  // On a terminal the user is asked: "n" refuses the certificate, "y" accepts it.
  auto onTerminal = [&](const std::string& answer) {
    const std::string command =
        Program() + " --registry " + registryPath_ + " add-port ipp --name ASKED --url " + url;
    return RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, environment,
                      answer + "\n");
  };
  ProgramResult declined = onTerminal("n");
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.out.find("Accept the certificate with SHA-256 fingerprint " + own.fingerprint),
            std::string::npos)
      << declined.out;
  EXPECT_EQ(Harbrane({"show", "ASKED"}).status, 1);
  ProgramResult confirmed = onTerminal("y");
  EXPECT_EQ(confirmed.status, 0) << confirmed.out;
  EXPECT_NE(Harbrane({"show", "ASKED"}).out.find("CertificateSha256"), std::string::npos);
  // A fingerprint that is not the printer's is refused as well; in lower case and without
  // colons it is the same one.
  ProgramResult wrong =
      AddPort("OWN", url, {"--accept-certificate", renewed.fingerprint}, environment);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(ShownFingerprint(wrong.err), own.fingerprint) << wrong.err;
  std::string plainDigits;
  for (char c : own.fingerprint) {
    if (c != ':') plainDigits += char(std::tolower(static_cast<unsigned char>(c)));
  }
  added = AddPort("OWN", url, {"--accept-certificate", plainDigits}, environment);
  ASSERT_EQ(added.status, 0) << added.err;
  std::string stored;
  for (char c : own.fingerprint) {
    if (c != ':') stored += c;
  }
  EXPECT_NE(Harbrane({"show", "OWN"}).out.find("CertificateSha256\t" + stored + "\n"),
            std::string::npos);
  printed = print("OWN", data);
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(jobsPrinted(), 2u);

  // The printer's own certificate, where a verified one was: the verified port refuses it.
  printed = print("VERIFIED", data);
  EXPECT_NE(printed.status, 0);
  EXPECT_NE(printed.err.find(own.fingerprint), std::string::npos) << printed.err;

  // Another certificate than the one accepted, a verified one too: the job is refused, and
  // says so with the new fingerprint.
  for (const TestCertificate* changed : {&renewed, &trusted}) {
    front.SetCertificate(*changed);
    printed = print("OWN", data);
    EXPECT_NE(printed.status, 0);
    EXPECT_NE(printed.err.find("another TLS certificate"), std::string::npos) << printed.err;
    EXPECT_NE(printed.err.find(changed->fingerprint), std::string::npos) << printed.err;
  }
  EXPECT_EQ(jobsPrinted(), 2u);

  // A certificate for another name, and an expired one, from the trusted authority: add-port
  // refuses them, and the verified port's jobs too.
  struct Refused {
    const char* what;
    const TestCertificate* certificate;
    const char* reason;
  } cases[] = {
      {"other name", &otherName, "mismatch"},
      {"expired", &expired, "expired"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    front.SetCertificate(*c.certificate);
    refused = AddPort("REFUSED", url, {}, environment);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
    printed = print("VERIFIED", data);
    EXPECT_NE(printed.status, 0);
    EXPECT_NE(printed.err.find("could not be verified"), std::string::npos) << printed.err;
  }
  // An expired certificate stays refused when its fingerprint is given.
  refused = AddPort("REFUSED", url, {"--accept-certificate", expired.fingerprint}, environment);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("expired"), std::string::npos) << refused.err;
  EXPECT_EQ(Harbrane({"show", "REFUSED"}).status, 1);
  EXPECT_EQ(jobsPrinted(), 2u);
}

// A server of plain HTTP at an ipps:// URL, which answers a TLS hello with an HTTP error:
// add-port refuses it, with a fingerprint too, saying that it does not answer in TLS; a port
// switched to that URL afterwards stops its job at the first attempt with that message
// instead of retrying for ever.
TEST_F(IppsPrint, APrinterThatDoesNotAnswerInTlsIsRefusedAndStopsTheJobAtOnce) {
  PlainHttpServer plain;
  ASSERT_TRUE(plain.ok());
  const std::string address = "127.0.0.1:" + std::to_string(plain.port()) + "/ipp/print";
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, {"--accept-certificate", std::string(64, 'A')}}) {
    ProgramResult refused = AddPort("PLAIN", "ipps://" + address, more);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("does not answer in TLS"), std::string::npos) << refused.err;
    EXPECT_EQ(Harbrane({"show", "PLAIN"}).status, 1);
  }
  ASSERT_EQ(AddPort("PLAIN", "ipp://" + address).status, 0);
  ProgramResult switched = Harbrane({"set", "PLAIN", "--url", "ipps://" + address});
  ASSERT_EQ(switched.status, 0) << switched.err;
  // Bounded, so that a job that retried would show as a time-out and not hold the suite.
  ProgramResult printed =
      RunProgram("/usr/bin/timeout",
                 {"120", Program(), "--registry", registryPath_, "print", "--port", "PLAIN",
                  WriteDocument("doc.ps", "%!PS\nshowpage\n")},
                 {kFastClock});
  EXPECT_EQ(printed.status, 1) << printed.err;
  EXPECT_NE(printed.err.find("does not answer in TLS"), std::string::npos) << printed.err;
}

}  // namespace
