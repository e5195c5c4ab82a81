// Tests of the wizard's IPP pages through AddPortW: both connection kinds, the proxy page with
// and without a system proxy, and the printer-URL check against a real printer, one that asks
// for authentication, a closed port, and one that never answers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "testing/fault_peer.h"
#include "testing/ipp_fault_printer.h"
#include "testing/ippeve_printer.h"
#include "testing/plain_http_server.h"
#include "testing/scoped_env.h"
#include "testing/test_certificates.h"
#include "testing/tiny_proxy.h"
#include "testing/tls_front.h"
#include "wizard/field_checks.h"
#include "wizard/wizard_test_support.h"

namespace {

constexpr int IDC_RAD_IPP = 291;
constexpr int IDC_RAD_MODEM = 294;
constexpr int IDC_RAD_LAN = 295;
constexpr int IDC_RAD_OFF = 296;
constexpr int IDC_RAD_ON = 297;
constexpr int IDC_EARTH = 246;
constexpr int IDC_STATE = 247;
constexpr int IDC_PRINTER_MODEL = 319;

// True when this machine has an established TCP connection to the loopback port: the
// connection of a check that has not ended.
bool ConnectedTo(WORD port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // header
  char remote[16];
  std::snprintf(remote, sizeof(remote), ":%04X", unsigned(port));
  while (std::getline(tcp, line)) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
      size_t start = line.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      size_t end = line.find(' ', start);
      fields.push_back(line.substr(start, end - start));
      at = end == std::string::npos ? line.size() : end;
    }
    if (fields.size() > 3 && fields[2].size() > 5 &&
        fields[2].compare(fields[2].size() - 5, 5, remote) == 0 && fields[3] == "01") {
      return true;
    }
  }
  return false;
}

class IppWizard : public WizardTest {
 protected:
  // From page 0 to the printer-URL page over a LAN without a proxy.
  void ToUrlPageOverLan() {
    ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_IPP));
    ASSERT_TRUE(Next());
    ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_LAN));
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    ASSERT_EQ(Shown(), kPagePrinterUrl);
  }
  // Next on the URL page with the URL, waiting until the check has ended (the page unlocked).
  void CheckUrl(const std::string& url) {
    ASSERT_TRUE(Fill(IDC_PRINTER_URL, WideFromUtf8(url)));
    ASSERT_TRUE(Next());
  }
  bool WaitForPage(int page) {
    return robot_.WaitUntil([page] { return Shown() == page; }, 30000);
  }
};

TEST_F(IppWizard, LanWithoutProxyToARealPrinterEndsInThePortTheCommandStores) {
  IppEvePrinter printer("Harbrane", "Wizard 1");
  ASSERT_TRUE(printer.ok()) << printer.Log();
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv upper("HTTP_PROXY", nullptr);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_IPP));
  ASSERT_TRUE(Next());
  // The connection page starts with dial-up; dial-up skips the proxy page both ways.
  EXPECT_EQ(Shown(), kPageIppSelect);
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_RAD_MODEM));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_URL), u"ipp://");
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageIppSelect);
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProtocol);
  ASSERT_TRUE(Next());
  // A LAN goes through the proxy page, which starts off without a system proxy.
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_LAN));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageProxy);
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_RAD_OFF));
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_PROXY));
  EXPECT_EQ(robot_.Text(ghPage[kPageProxy], 234), Message(u"PROXY_DISABLE"));
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageIppSelect);
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_RAD_LAN));
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProxy);  // after a LAN
  ASSERT_TRUE(Next());

  // An URL that cannot be split starts nothing.
  ASSERT_TRUE(Fill(IDC_PRINTER_URL, u"ftp://localhost/x"));
  ASSERT_TRUE(Next());
  EXPECT_TRUE(AnswerMessage(u"INVALID_URI"));
  EXPECT_EQ(robot_.Focus(frame_), IDC_PRINTER_URL);

  CheckUrl(printer.uri());
  ASSERT_TRUE(WaitForPage(kPagePortName));
  std::u16string url = WideFromUtf8(printer.uri());
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), url.substr(0, 38));
  ASSERT_TRUE(Fill(IDC_PORT_NAME, u"Wizard IPP"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageIppFinish);
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_URL), url);
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_MODEL), u"Harbrane Wizard 1");
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"Wizard IPP");
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPagePortName);
  // Back from the port name returns to the URL, which is checked again.
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  ASSERT_TRUE(Next());
  ASSERT_TRUE(WaitForPage(kPagePortName));
  ASSERT_TRUE(Fill(IDC_PORT_NAME, u"Wizard IPP"));
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  EXPECT_EQ(ShownByWizard("Wizard IPP"),
            ShownByCommand("Wizard IPP", {"ipp", "--name", "Wizard IPP", "--url", printer.uri()}));
}

TEST_F(IppWizard, TheSystemProxyLeadsStraightToTheProxyPageAndCarriesTheCheck) {
  IppEvePrinter printer("Harbrane", "Proxied");
  ASSERT_TRUE(printer.ok()) << printer.Log();
  TinyProxy proxy;
  ASSERT_TRUE(proxy.ok());
  std::string proxyUrl = "http://" + proxy.address() + "/";
  ScopedEnv lower("http_proxy", proxyUrl.c_str());
  ScopedEnv upper("HTTP_PROXY", nullptr);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_IPP));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageProxy);
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_RAD_ON));
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_PROXY));
  EXPECT_EQ(robot_.Text(frame_, IDC_PROXY), u"127.0.0.1");
  EXPECT_EQ(robot_.Text(frame_, IDC_TCP_PORT), WideFromUtf8(std::to_string(proxy.port())));
  EXPECT_EQ(robot_.Text(ghPage[kPageProxy], 234), Message(u"PROXY_ENABLE"));
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProtocol);
  ASSERT_TRUE(Next());

  // A proxy port of 0, or none, can never be connected to.
  for (const char16_t* port : {u"0", u""}) {
    ASSERT_TRUE(Fill(IDC_TCP_PORT, port));
    ASSERT_TRUE(Next());
    EXPECT_TRUE(AnswerMessage(u"INVALID_PROXYNUMBER"));
    EXPECT_EQ(Shown(), kPageProxy);
  }
  ASSERT_TRUE(Fill(IDC_TCP_PORT, WideFromUtf8(std::to_string(proxy.port()))));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProxy);
  ASSERT_TRUE(Next());
  CheckUrl(printer.uri());
  ASSERT_TRUE(WaitForPage(kPagePortName));
  EXPECT_NE(proxy.Log().find("Request"), std::string::npos) << proxy.Log();
  ASSERT_TRUE(Fill(IDC_PORT_NAME, u"Proxied"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_MODEL), u"Harbrane Proxied");
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  EXPECT_EQ(ShownByWizard("Proxied"),
            ShownByCommand("Proxied", {"ipp", "--name", "Proxied", "--url", printer.uri(),
                                       "--proxy", proxy.address()}));
}

TEST_F(IppWizard, APrinterAskingForAuthenticationPasses) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  printer.RequireAuthorization("Basic dXNlcjpzZWNyZXQ=");
  ASSERT_TRUE(Open());
  ToUrlPageOverLan();
  CheckUrl(printer.uri());
  EXPECT_TRUE(WaitForPage(kPagePortName));
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
}

// A printer whose own certificate cannot be verified: the check shows its fingerprint; No stays
// on the page, Yes checks again with it accepted, and the port keeps it as add-port
// --accept-certificate does.
TEST_F(IppWizard, APrintersOwnCertificateIsAcceptedByItsFingerprint) {
  IppEvePrinter printer("Harbrane", "Secure");
  ASSERT_TRUE(printer.ok()) << printer.Log();
  const TestCertificate own = MakeTestCertificate("localhost", -1, 30);
  ASSERT_FALSE(own.certificate.empty());
  TlsFront front(printer.port());
  ASSERT_TRUE(front.ok());
  front.SetCertificate(own);
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv upper("HTTP_PROXY", nullptr);
  const std::string url = "ipps://localhost:" + std::to_string(front.port()) + "/ipp/print";
  const std::u16string fingerprint = WideFromUtf8(own.fingerprint);
  ASSERT_TRUE(Open());
  ToUrlPageOverLan();
  CheckUrl(url);
  EXPECT_TRUE(AnswerMessage(u"IPP_CERT_ASK", IDNO, fingerprint.c_str()));
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  EXPECT_EQ(robot_.Focus(frame_), IDC_PRINTER_URL);
  ASSERT_TRUE(Next());
  EXPECT_TRUE(AnswerMessage(u"IPP_CERT_ASK", IDYES, fingerprint.c_str()));
  ASSERT_TRUE(WaitForPage(kPagePortName));
  ASSERT_TRUE(Fill(IDC_PORT_NAME, u"Secure"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_MODEL), u"Harbrane Secure");
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  EXPECT_EQ(ShownByWizard("Secure"),
            ShownByCommand("Secure", {"ipp", "--name", "Secure", "--url", url,
                                      "--accept-certificate", own.fingerprint}));
}

// A server of plain HTTP at an ipps:// URL: the check says that it does not answer in TLS and
// stays on the page, the URL not taken, as add-port refuses it.
TEST_F(IppWizard, AnIppsUrlOfAPrinterWithoutTlsIsNotTaken) {
  PlainHttpServer plain;
  ASSERT_TRUE(plain.ok());
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv upper("HTTP_PROXY", nullptr);
  ASSERT_TRUE(Open());
  ToUrlPageOverLan();
  CheckUrl("ipps://127.0.0.1:" + std::to_string(plain.port()) + "/ipp/print");
  EXPECT_TRUE(AnswerMessage(u"IPP_NOT_TLS_URL", IDOK));
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  EXPECT_EQ(robot_.Focus(frame_), IDC_PRINTER_URL);
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_WIZ_NEXT));
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
}

TEST_F(IppWizard, AClosedPortAsksWhetherToKeepTheUrl) {
  FaultPeer closed(RefusingPeer());
  ASSERT_TRUE(closed.ok());
  std::string url = "ipp://127.0.0.1:" + std::to_string(closed.port()) + "/ipp/print/a-long-queue";
  ASSERT_TRUE(Open());
  ToUrlPageOverLan();
  CheckUrl(url);
  EXPECT_TRUE(AnswerMessage(u"INVALID_CONNECT", IDNO));
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  EXPECT_EQ(robot_.Focus(frame_), IDC_PRINTER_URL);
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_WIZ_NEXT));
  EXPECT_FALSE(robot_.IsVisible(frame_, IDC_STATE));
  ASSERT_TRUE(Next());
  HWND box = robot_.WaitForMessageBox(Message(u"INVALID_CONNECT"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(robot_.MessageBoxButtons(box), (std::vector<int>{IDYES, IDNO}));
  ASSERT_TRUE(robot_.Answer(box, IDYES));
  ASSERT_TRUE(WaitForPage(kPagePortName));
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), WideFromUtf8(url).substr(0, 38));
  ASSERT_TRUE(Next());
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_MODEL), u"");
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  std::string name = url.substr(0, 38);
  EXPECT_EQ(ShownByWizard(name), ShownByCommand(name, {"ipp", "--name", name, "--url", url}));
}

// Cancel while the check waits for a printer that never answers ends the wizard only after
// the check has ended: no connection of it is left at that moment.
TEST_F(IppWizard, CancelDuringTheCheckEndsTheWizardAfterTheCheck) {
  FaultPeer silent(SinkPeer());
  ASSERT_TRUE(silent.ok());
  WORD port = silent.port();
  call_ = std::make_unique<AsyncCall<Outcome>>([port] {
    char16_t monitor[] = u"Harbrane Port";
    BOOL result = AddPortW(nullptr, nullptr, monitor);
    DWORD error = GetLastError();
    return Outcome(result, ConnectedTo(port) ? 0 : error);
  });
  frame_ = robot_.WaitForDialog(IDD_ADDPORT);
  ASSERT_NE(frame_, nullptr);
  ToUrlPageOverLan();
  CheckUrl("ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print");
  ASSERT_TRUE(silent.WaitForConnections(1));
  // The page is locked while the check runs, and the animation turns.
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_WIZ_NEXT));
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_WIZ_BACK));
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_PRINTER_URL));
  EXPECT_TRUE(robot_.IsVisible(frame_, IDC_STATE));
  EXPECT_TRUE(robot_.IsVisible(frame_, IDC_EARTH));
  EXPECT_EQ(robot_.Focus(frame_), IDCANCEL);
  EXPECT_EQ(robot_.Style(frame_, IDC_WIZ_NEXT) & BS_DEFPUSHBUTTON, 0u);
  // A Next that reaches the frame while the check runs starts no second one.
  SendMessageW(frame_, WM_COMMAND, IDC_WIZ_NEXT, 0);
  SendMessageW(frame_, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  EXPECT_EQ(silent.Connections().size(), 1u);
  int first = robot_.ImageResourceId(frame_, IDC_EARTH);
  EXPECT_GE(first, 107);
  EXPECT_LE(first, 116);
  EXPECT_TRUE(robot_.WaitUntil([&] { return robot_.ImageResourceId(frame_, IDC_EARTH) != first; }));
  EXPECT_TRUE(ConnectedTo(port));
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
  EXPECT_EQ(silent.WaitForEnd(0).end, PeerEnd::kEof);
}

// A frame ended from outside during the check (as the unattended policy or a closing
// program ends it) also waits for the check before its working records go.
TEST_F(IppWizard, AFrameEndedDuringTheCheckWaitsForIt) {
  FaultPeer silent(SinkPeer());
  ASSERT_TRUE(silent.ok());
  WORD port = silent.port();
  call_ = std::make_unique<AsyncCall<Outcome>>([port] {
    char16_t monitor[] = u"Harbrane Port";
    BOOL result = AddPortW(nullptr, nullptr, monitor);
    DWORD error = GetLastError();
    return Outcome(result, ConnectedTo(port) ? 0 : error);
  });
  frame_ = robot_.WaitForDialog(IDD_ADDPORT);
  ASSERT_NE(frame_, nullptr);
  ToUrlPageOverLan();
  CheckUrl("ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print");
  ASSERT_TRUE(silent.WaitForConnections(1));
  ASSERT_TRUE(EndDialog(frame_, 0));
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
  EXPECT_EQ(silent.WaitForEnd(0).end, PeerEnd::kEof);
}

}  // namespace
