// Message boxes as model dialogs: text, caption, icon and the buttons of the style.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/system_info.h"
#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

std::atomic<MessageBoxHandler> gpPrevious{nullptr};
std::once_flag gInstalled;

struct Button {
  int id;
  const char16_t* text;
};

// The buttons' texts in the system's language, as the system's own message boxes have them.
struct ButtonTexts {
  const char16_t* ok;
  const char16_t* cancel;
  const char16_t* abort;
  const char16_t* retry;
  const char16_t* ignore;
  const char16_t* yes;
  const char16_t* no;
};

const ButtonTexts& TextsOfSystemLanguage() {
  static const ButtonTexts kEnglish = {u"OK",      u"Cancel", u"&Abort", u"&Retry",
                                       u"&Ignore", u"&Yes",   u"&No"};
  static const ButtonTexts kJapanese = {u"OK",       u"キャンセル", u"中止(&A)",  u"再試行(&R)",
                                        u"無視(&I)", u"はい(&Y)",   u"いいえ(&N)"};
  constexpr WORD kPrimaryLanguageMask = 0x3FF;
  constexpr WORD kLanguageJapanese = 0x11;
  return (GetSystemDefaultLangID() & kPrimaryLanguageMask) == kLanguageJapanese ? kJapanese
                                                                                : kEnglish;
}

std::vector<Button> ButtonsOf(UINT style) {
  const ButtonTexts& t = TextsOfSystemLanguage();
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, t.ok}, {IDCANCEL, t.cancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, t.abort}, {IDRETRY, t.retry}, {IDIGNORE, t.ignore}};
    case MB_YESNOCANCEL:
      return {{IDYES, t.yes}, {IDNO, t.no}, {IDCANCEL, t.cancel}};
    case MB_YESNO:
      return {{IDYES, t.yes}, {IDNO, t.no}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, t.retry}, {IDCANCEL, t.cancel}};
    default:
      return {{IDOK, t.ok}};
  }
}

LPCWSTR IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONINFORMATION:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

INT_PTR MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  UINT style = UINT(GetWindowLongPtrW(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      style = UINT(lParam);
      SetWindowLongPtrW(box, DWLP_USER, LONG_PTR(style));
      if (LPCWSTR icon = IconOf(style))
        SendDlgItemMessageW(box, kMessageBoxIconId, STM_SETICON, WPARAM(LoadIconW(nullptr, icon)),
                            0);
      std::vector<Button> buttons = ButtonsOf(style);
      bool hasCancel = std::any_of(buttons.begin(), buttons.end(),
                                   [](const Button& b) { return b.id == IDCANCEL; });
      if (!hasCancel && buttons.size() > 1)
        RemoveMenu(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
      size_t defaultIndex = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
      if (style & MB_SETFOREGROUND) SetForegroundWindow(box);
      if (style & (MB_TOPMOST | MB_SYSTEMMODAL))
        SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      SetFocus(GetDlgItem(box, buttons[defaultIndex].id));
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      std::vector<Button> buttons = ButtonsOf(style);
      if (std::any_of(buttons.begin(), buttons.end(),
                      [&](const Button& b) { return b.id == id; })) {
        EndDialog(box, id);
      } else if (id == IDCANCEL && buttons.size() == 1) {
        EndDialog(box, buttons[0].id);  // a box with one button closes with it
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int ShowModelMessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT style) {
  std::u16string body = FromPointer(text);
  std::u16string title = caption ? FromPointer(caption) : std::u16string(u"Error");
  std::vector<Button> buttons = ButtonsOf(style);
  LPCWSTR icon = IconOf(style);
  // Layout: icon at the top left, the text beside it, the buttons centred below.
  LOGFONTW font = DefaultFont();
  int lineHeight = FontHeight(font);
  int textWidth = 0, lines = 0;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find(u'\n', start);
    if (end == std::u16string::npos) end = body.size();
    std::u16string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    textWidth = std::max<int>(textWidth, MeasureLine(font, line).cx);
    ++lines;
    start = end + 1;
  }
  int textX = icon ? 56 : 12;
  int textHeight = std::max(lineHeight, lines * lineHeight);
  int top = 12;
  int buttonWidth = 88, buttonHeight = 21, gap = 8;
  int buttonsWidth = int(buttons.size()) * buttonWidth + (int(buttons.size()) - 1) * gap;
  int buttonsY = std::max(top + textHeight, icon ? top + 32 : 0) + 16;
  int clientWidth = std::max({textX + textWidth + 12, buttonsWidth + 24, 160});
  int clientHeight = buttonsY + buttonHeight + 12;
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  int width = clientWidth + 2 * frame;
  int height = clientHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);

  std::vector<ControlTemplate> controls;
  if (icon)
    controls.push_back({WORD(kMessageBoxIconId), kClassStatic, nullptr,
                        WS_CHILD | WS_VISIBLE | SS_ICON, 0, 12, top, 32, 32});
  controls.push_back({WORD(kMessageBoxTextId), kClassStatic, body.c_str(),
                      WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, textX, top, textWidth,
                      textHeight});
  size_t defaultIndex = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
  int x = (clientWidth - buttonsWidth) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                        (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    controls.push_back({WORD(buttons[i].id), kClassButton, buttons[i].text, buttonStyle, 0, x,
                        buttonsY, buttonWidth, buttonHeight});
    x += buttonWidth + gap;
  }
  DWORD exStyle = (style & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
  DialogTemplate dialog{kMessageBoxTemplateId,
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                        exStyle,
                        title.c_str(),
                        0,
                        0,
                        width,
                        height,
                        controls.data(),
                        controls.size()};
  HWND ownerTop = nullptr;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    ownerTop = TopLevelLocked(FindLocked(owner));
  }
  HWND box =
      CreateDialogInternal(&dialog, ownerTop, MessageBoxProc, LPARAM(style), true, true, style);
  if (!box) return 0;
  return int(RunModalLoop(box, ownerTop, MSGF_MESSAGEBOX));
}

int ModelMessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT style) {
  bool attended;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    attended = model.robots > 0;
  }
  attended = attended || IsUiViewAttached() || GetDialogShownHandler() != nullptr;
  if (!attended) {
    MessageBoxHandler previous = gpPrevious.load();
    return previous ? previous(owner, text, caption, style) : IDOK;
  }
  return ShowModelMessageBox(owner, text, caption, style);
}

}  // namespace

void InstallMessageBoxHandler() {
  std::call_once(gInstalled, [] { gpPrevious = SetMessageBoxHandler(&ModelMessageBox); });
}

}  // namespace ui

void InitializeWindowingModel() {
  ui::InstallMessageBoxHandler();
}
