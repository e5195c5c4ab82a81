// The add-port wizard walked to one of its pages with sample settings, for its picture.
#include "host/screenshot/wizard_walks.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/ui/ui.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"

namespace {

// Turns a screenshot name into a wizard page and steers a shown wizard to that page through its
// own controls. Walk ties a robot to one frame and remembers whether a step has failed. The helper
// functions build on one another, so the way to a late page passes through the helper of an
// earlier one. WizardPageOfName gives the index that WalkWizardToPage takes, and the walk needs a
// frame that still stands on the protocol page.
constexpr int IDC_RAD_LPR = 290;
constexpr int IDC_RAD_IPP = 291;
constexpr int IDC_RAD_SMTP = 293;
constexpr int IDC_RAD_LAN = 295;

// The pages by template, the first page of a shared template.
constexpr int kPageOfTemplate[] = {
    kPageProtocol,   kPageLprAddress,  -1,
    kPagePortName,   kPageLprFinish,   kPageRawFinish,
    kPageIppSelect,  kPageProxy,       kPagePrinterUrl,
    kPageIppFinish,  kPageSmtpWelcome, kPageSmtpAccount,
    kPageSmtpToAddr, kPageSmtpOption,
};

// A failure sticks: once ok_ is false, the && in each step keeps the robot from being called
// again, and later steps just return false.
class Walk {
 public:
  explicit Walk(HWND frame) : frame_(frame) {}

  bool Click(int id) { return ok_ = ok_ && robot_.Click(frame_, id); }
  bool Next() { return Click(IDC_WIZ_NEXT); }
  bool Fill(int id, const char16_t* text) { return ok_ = ok_ && robot_.Replace(frame_, id, text); }
  // Answers the question of the closed port with Yes and waits for the port-name page.
  bool AcceptUnreachable() {
    HWND box = ok_ ? robot_.WaitForMessageBox() : nullptr;
    // The page appears some time after the answer, so it is waited for; its ghPage entry may still
    // be null until then.
    ok_ = box && robot_.Answer(box, IDYES) && robot_.WaitUntil([] {
      return ghPage[kPagePortName] && IsWindowVisible(ghPage[kPagePortName]);
    });
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  HWND frame_;
  UiRobot robot_;
  bool ok_ = true;
};

bool ToLprAddress(Walk& w) {
  return w.Click(IDC_RAD_LPR) && w.Next() && w.Fill(IDC_ADDRESS, u"192.168.1.20");
}
bool ToRawAddress(Walk& w) {
  // RAW is the choice the protocol page opens with, so no radio button is clicked first.
  return w.Next() && w.Fill(IDC_ADDRESS, u"192.168.1.20");
}
bool ToIppSelect(Walk& w) {
  return w.Click(IDC_RAD_IPP) && w.Next();
}
bool ToProxy(Walk& w) {
  return ToIppSelect(w) && w.Click(IDC_RAD_LAN) && w.Next();
}
bool ToPrinterUrl(Walk& w) {
  return ToProxy(w) && w.Next() && w.Fill(IDC_PRINTER_URL, u"ipp://192.168.1.20/ipp/print");
}
bool ToIppFinish(Walk& w) {
  // ToPrinterUrl is not reused here, since this walk goes on with Next, which makes the wizard
  // contact the address in the field.
  return ToProxy(w) && w.Next() && w.Fill(IDC_PRINTER_URL, u"ipp://127.0.0.1:1/ipp/print") &&
         w.Next() && w.AcceptUnreachable() && w.Next();
}
bool ToSmtpAccount(Walk& w) {
  // The first Next leads to the welcome page, the second to the account page.
  return w.Click(IDC_RAD_SMTP) && w.Next() && w.Next() && w.Fill(IDC_SENDER_NAME, u"Print room") &&
         w.Fill(IDC_SENDER_ADDR, u"office@example.com") &&
         w.Fill(IDC_SMTP_SERVER, u"mail.example.com");
}
bool ToSmtpTo(Walk& w) {
  return ToSmtpAccount(w) && w.Next() && w.Fill(IDC_PRINTER_ADDR, u"printer@example.com");
}

}  // namespace

int WizardPageOfName(const char* name) {
  if (!name) return -1;
  if (std::strncmp(name, "wizard-", 7) == 0) {
    char* end = nullptr;
    long page = std::strtol(name + 7, &end, 10);
    // "wizard-12" gives 12. "wizard-" has no digits, "wizard-3x" leaves a rest, and a number too
    // large for long comes back as LONG_MAX and fails the range check.
    if (end == name + 7 || *end || page < 0 || page >= kWizardPages) return -1;
    return int(page);
  }
  char* end = nullptr;
  long id = std::strtol(name, &end, 10);
  if (end == name || *end) return -1;
  if (id == 200) return kPageProtocol;
  if (id < 206 || id > 219) return -1;
  // The table covers templates 206 to 219: 207 is entry 1, the LPR address page, while 208 is
  // entry 2 and gives -1.
  return kPageOfTemplate[id - 206];
}

bool WalkWizardToPage(HWND frame, int page) {
  Walk w(frame);
  // Each walk stops on the page with its fields filled but before its Next, so the picture shows
  // sample settings.
  switch (page) {
    case kPageProtocol:
      return true;
    case kPagePortName:
      return ToRawAddress(w) && w.Next();
    case kPageLprAddress:
      return ToLprAddress(w);
    case kPageLprFinish:
      // The first Next opens the port-name page, whose suggested name is kept, and the second the
      // summary.
      return ToLprAddress(w) && w.Next() && w.Next();
    case kPageRawAddress:
      return ToRawAddress(w);
    case kPageRawFinish:
      return ToRawAddress(w) && w.Next() && w.Next();
    case kPageIppSelect:
      return ToIppSelect(w);
    case kPageProxy:
      return ToProxy(w);
    case kPagePrinterUrl:
      return ToPrinterUrl(w);
    case kPageIppFinish:
      return ToIppFinish(w);
    case kPageSmtpWelcome:
      return w.Click(IDC_RAD_SMTP) && w.Next();
    case kPageSmtpAccount:
      return ToSmtpAccount(w);
    case kPageSmtpToAddr:
      return ToSmtpTo(w);
    case kPageSmtpOption:
      return ToSmtpTo(w) && w.Next();
    default:
      return false;
  }
}
