// Message boxes answered by the installed handler; by default written to standard error.
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/text.h"

namespace {

int AnswerUnattended(HWND /*owner*/, const char16_t* text, const char16_t* caption, UINT style) {
  WriteUnseenMessageBox(text, caption);
  switch (style & 0xF) {
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDYES;
    default:
      return IDOK;
  }
}

std::atomic<MessageBoxHandler> gpMessageBoxHandler{&AnswerUnattended};

}  // namespace

void WriteUnseenMessageBox(const char16_t* text, const char16_t* caption) {
  std::string line;
  if (caption && *caption) line = Utf8FromWide(caption) + ": ";
  if (text) line += Utf8FromWide(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);  // one write, so lines do not interleave
  std::fflush(stderr);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return gpMessageBoxHandler.exchange(handler ? handler : &AnswerUnattended);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT style) {
  return gpMessageBoxHandler.load()(owner, text, caption, style);
}
