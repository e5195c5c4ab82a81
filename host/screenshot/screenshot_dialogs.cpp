// Opening a dialog of the monitor only to take its picture. The screenshot maker links the
// monitor's prompt code, so the prompts are made by their real dialog procedures, texts and
// layout tables, and found, pictured and closed through the windowing model. A template
// whose dialog is not built yet is refused: a picture shows only a real dialog. The host
// reaches the monitor only through its entry points, which open none of these without a
// failing job.
#include "host/screenshot/screenshot_dialogs.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "config/config_copies.h"
#include "config/config_dialogs.h"
#include "core/port_dialogs.h"
#include "core/registry_store.h"
#include "core/resource_dialogs.h"
#include "core/retry.h"
#include "discovery/broadcast_dialog.h"
#include "discovery/browse_dialog.h"
#include "discovery/search_dialog.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "discovery/segment_dialog.h"
#include "email/smtp_port.h"
#include "host/screenshot/sample_records.h"
#include "host/screenshot/wizard_walks.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_robot.h"
#include "uitext/ini_text.h"

namespace {

constexpr DWORD kShownTimeoutMs = 10000;
constexpr UINT kRetryCancelStyle = MB_RETRYCANCEL | MB_ICONEXCLAMATION;  // 53

// The discovery dialogs' templates and their lists.
constexpr WORD kSearchTemplate = 201;
constexpr WORD kBroadcastTemplate = 202;
constexpr WORD kBrowseTemplate = 228;
constexpr WORD kSegmentTemplate = 229;
constexpr int kBroadcastList = 334;
constexpr int kBrowseList = 335;
constexpr int kSegmentList = 236;

struct Opening {
  std::function<void()> open;  // runs on a thread of its own until the dialog ends
  WORD templateId = 0;
  std::function<bool(HWND)> prepare;  // brings the shown dialog to what the picture shows
  int tab = -1;                       // a tabbed dialog's page to show before the picture
  int listId = 0;                     // the list whose rows the picture may wait for
};

// The configuration dialog of a sample port of the kind, stored in the screenshot's own
// registry; index 0-3 of the port kinds.
bool StoreSamplePort(const SampleRecords& records, DWORD protocol) {
  const void* settings[] = {&records.lpr, &records.ipp, &records.raw, &records.smtp};
  return CreateRegPortInfo(settings[protocol], records.name, protocol) != FALSE;
}

// The configuration dialog or one of its pages (shown on its tab), or the Advanced dialog.
int ChooseConfigOpening(WORD id, SampleRecords* records, Opening* opening) {
  struct Row {
    WORD id;
    DWORD protocol;
    WORD shown;  // the top-level dialog pictured
    int tab;
  };
  static const Row kRows[] = {
      {IDD_LPR_CONFIG, kProtocolLpr, IDD_LPR_CONFIG, -1},
      {IDD_RAW_CONFIG, kProtocolRaw, IDD_RAW_CONFIG, -1},
      {IDD_IPP_CONFIG, kProtocolIpp, IDD_IPP_CONFIG, -1},
      {IDD_IPP_PAGE1, kProtocolIpp, IDD_IPP_CONFIG, 0},
      {IDD_IPP_PAGE2, kProtocolIpp, IDD_IPP_CONFIG, 1},
      {IDD_ADVANCED, kProtocolIpp, IDD_ADVANCED, -1},
      {IDD_SMTP_CONFIG, kProtocolSmtp, IDD_SMTP_CONFIG, -1},
      {IDD_SMTP_PAGE1, kProtocolSmtp, IDD_SMTP_CONFIG, 0},
      {IDD_SMTP_PAGE2, kProtocolSmtp, IDD_SMTP_CONFIG, 1},
  };
  for (const Row& row : kRows) {
    if (row.id != id) continue;
    if (!StoreSamplePort(*records, row.protocol)) return kDialogNotShown;
    opening->templateId = row.shown;
    opening->tab = row.tab;
    const char16_t* name = records->name;
    if (id == IDD_ADVANCED) {
      opening->open = [name] {
        std::unique_ptr<PortCopies> copies = LoadPortCopies(name);
        if (copies)
          DialogBoxParamW(hInst, IDD_ADVANCED, nullptr, AdvancedProc, LPARAM(copies.get()));
      };
    } else {
      opening->open = [row, name] { gPortFunc[row.protocol].dispConfigPort(nullptr, name); };
    }
    return 0;
  }
  return kNoSuchDialog;
}

// The search INI of the install folder becomes the one the search last named, as the search
// and the browse name it before they open their settings.
void NameSearchIni(const char16_t* file) {
  char16_t path[kIniPathLength];
  GetIniFilePath(file, path, kIniPathLength);
  TovSrchAppIniFilename(path);
}

// A settings dialog of the search over the list it shows, with the search INI named first.
void OpenWithSearchIni(Opening* opening, int listId, const char16_t* ini, WORD templateId,
                       DLGPROC procedure) {
  opening->listId = listId;
  opening->open = [ini, templateId, procedure] {
    NameSearchIni(ini);
    DialogBoxParamW(hInst, templateId, nullptr, procedure, 0);
  };
}

// The discovery dialogs: the search and the browse search on opening and list what answers;
// the broadcast and segment dialogs list what the search INI keeps.
int ChooseDiscoveryOpening(WORD id, Opening* opening) {
  switch (id) {
    case kSearchTemplate:
      opening->listId = kServerListId;
      opening->open = [] {
        PrintServerInfo chosen{};
        RunPrintServerSearch(nullptr, &chosen);
      };
      return 0;
    case kBrowseTemplate:
      opening->listId = kBrowseList;
      opening->open = [] {
        char16_t chosen[kBrowseResultLength + 1] = {};
        RunMailAddressBrowse(nullptr, chosen);
      };
      return 0;
    case kBroadcastTemplate:
      OpenWithSearchIni(opening, kBroadcastList, u"ZULMON.INI", kBroadcastTemplate, BroadcastProc);
      return 0;
    case kSegmentTemplate:
      OpenWithSearchIni(opening, kSegmentList, u"ZULSEG.INI", kSegmentTemplate, SegmentProc);
      return 0;
    default:
      return kNoSuchDialog;
  }
}

bool IsNumber(const char* name) {
  if (!*name) return false;
  for (const char* at = name; *at; ++at) {
    if (*at < '0' || *at > '9') return false;
  }
  return true;
}

// 0 when `opening` holds the dialog to open, else kNoSuchDialog or kDialogNotBuilt.
int ChooseOpening(const char* name, SampleRecords* records, Opening* opening) {
  if (int page = WizardPageOfName(name); page >= 0) {
    // The add-port wizard, walked to the page.
    opening->templateId = IDD_ADDPORT;
    opening->open = [] {
      char16_t monitor[] = u"Harbrane Port";
      AddPortW(nullptr, nullptr, monitor);
    };
    opening->prepare = [page](HWND frame) { return WalkWizardToPage(frame, page); };
    return 0;
  }
  if (!IsNumber(name)) {
    // A message key of the message file: the message box the monitor shows with Retry and
    // Cancel.
    std::u16string key = WideFromUtf8(name);
    char16_t text[kIniTextLength];
    LoadStringIni(u"ZULMSG.INI", u"MESSAGE", key.c_str(), nullptr, text);
    if (!text[0]) return kNoSuchDialog;
    opening->templateId = kMessageBoxTemplateId;
    opening->open = [key] {
      MessageBoxFromIni(nullptr, u"ZULMSG.INI", u"MESSAGE", key.c_str(), u"TITLE",
                        kRetryCancelStyle, nullptr);
    };
    return 0;
  }
  long number = std::strtol(name, nullptr, 10);
  if (number < 200 || number > 233) return kNoSuchDialog;
  WORD id = WORD(number);
  opening->templateId = id;
  switch (id) {
    case IDD_PASSWORD:
      opening->open = [records] { ShowPassWordPrompt(records->Ipp()); };
      return 0;
    case IDD_RETRY:
      opening->open = [records] { RetryThread(records->Retry(IDS_LPR_RETRY)); };
      return 0;
    case IDD_BIDI:
      opening->open = [records] { ShowBidiWarning(records->name); };
      return 0;
    case IDD_COVERPAGE:
      opening->open = [records] { ShowCoverPage(records->Mail()); };
      return 0;
    case IDD_ABOUT:
      opening->open = [] { DialogBoxParamW(hInst, IDD_ABOUT, nullptr, AboutProc, 0); };
      return 0;
    default: {
      if (ChooseConfigOpening(id, records, opening) == 0) return 0;
      if (ChooseDiscoveryOpening(id, opening) == 0) return 0;
      const DialogTemplate* dialogTemplate = FindDialogTemplate(id);
      if (!dialogTemplate || (dialogTemplate->style & WS_CHILD)) return kNoSuchDialog;
      return kDialogNotBuilt;
    }
  }
}

struct ShownSearch {
  WORD templateId;
  HWND found = nullptr;
};

bool FindShown(void* context) {
  auto* search = static_cast<ShownSearch*>(context);
  for (HWND window : GetUiTopLevelWindows()) {
    UiSnapshot snapshot;
    if (GetUiSnapshot(window, &snapshot) && snapshot.info.templateId == search->templateId &&
        snapshot.visible && !snapshot.ended) {
      search->found = window;
      return true;
    }
  }
  return false;
}

void CloseShown(HWND window, WORD templateId) {
  if (templateId != kMessageBoxTemplateId) {
    EndDialog(window, 0);
    return;
  }
  HWND cancel = GetDlgItem(window, IDCANCEL);
  UiInput click;
  click.kind = cancel ? UiInputKind::kClick : UiInputKind::kClose;
  PostUiInput(cancel ? cancel : window, click);
}

// Waits until the shown dialog's list holds the rows, and the view has drawn them.
bool WaitForRows(HWND dialog, int listId, const RowWait& wait) {
  if (listId == 0) return false;
  UiRobot robot(kShownTimeoutMs);
  return robot.WaitUntil([&] { return robot.Items(dialog, listId).size() >= size_t(wait.rows); },
                         DWORD(wait.seconds) * 1000) &&
         robot.Sync(dialog);
}

}  // namespace

int SaveDialogScreenshot(const char* name, const char* path, const RowWait& wait,
                         SaveUiWindowScreenshotFunction save) {
  if (!name || !path || !save || wait.rows < 0 || wait.seconds <= 0) return kNoSuchDialog;
  SampleRecords records;
  Opening opening;
  if (int refused = ChooseOpening(name, &records, &opening)) return refused;
  std::thread dialogThread(opening.open);
  ShownSearch search{opening.templateId};
  int result = kDialogNotShown;
  if (WaitForUiChange(FindShown, &search, kShownTimeoutMs)) {
    if (opening.tab >= 0) {
      UiRobot robot(kShownTimeoutMs);
      robot.Select(search.found, IDC_TABS, opening.tab);
      robot.Sync(search.found);
    }
    bool ready = !opening.prepare || opening.prepare(search.found);
    if (!ready) {
      result = kDialogNotShown;
    } else if (wait.rows > 0 && !WaitForRows(search.found, opening.listId, wait)) {
      result = kRowsNotListed;
    } else {
      result = save(search.found, path);
    }
    CloseShown(search.found, opening.templateId);
  } else {
    for (HWND window : GetUiTopLevelWindows()) {
      if (!EndDialog(window, 0)) DestroyWindow(window);
    }
  }
  dialogThread.join();
  return result;
}
