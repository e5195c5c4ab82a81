// Tests of message boxes: the unattended answers and handler replacement.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sockets.h"
#include "platform/text.h"

namespace {

// Only the low four bits of the style choose the answer: 0x5 with the stop icon and the foreground
// flag is 0x10015, and 0x10015 & 0xF is 5 again, hence IDCANCEL.
TEST(MessageBoxTest, DefaultAnswersAsNobodyPresentWould) {
  struct Case {
    UINT style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK},
      {MB_RETRYCANCEL | MB_ICONSTOP | MB_SETFOREGROUND, IDCANCEL},
      {MB_YESNO | MB_ICONINFORMATION, IDYES},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int answer = MessageBoxW(nullptr, u"Paper \u65E5 out", u"Port", c.style);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << std::hex << c.style;
    EXPECT_EQ(written, "Port: Paper \xE6\x97\xA5 out\n");
  }
}

struct Shown {
  std::u16string text, caption;
  UINT style = 0;
} gShown;

// Answers IDNO, which the default handler never gives, and keeps copies of the strings for the
// test to compare after the box has returned.
int AnswerNo(HWND, const char16_t* text, const char16_t* caption, UINT style) {
  gShown = {text, caption, style};
  return IDNO;
}

TEST(MessageBoxTest, InstalledHandlerAnswers) {
  MessageBoxHandler previous = SetMessageBoxHandler(&AnswerNo);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", u"Ports", MB_YESNO), IDNO);
  EXPECT_EQ(gShown.text, u"Delete?");
  EXPECT_EQ(gShown.caption, u"Ports");
  EXPECT_EQ(gShown.style, MB_YESNO);
  EXPECT_EQ(SetMessageBoxHandler(nullptr), &AnswerNo);  // null restores the default

  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES);
  testing::internal::GetCapturedStderr();
  // The handler found before (the default, or one that a windowing model of this process
  // installed) goes back; the default is what it replaces.
  MessageBoxHandler restored = SetMessageBoxHandler(previous);
  EXPECT_NE(restored, nullptr);
  EXPECT_NE(restored, &AnswerNo);
  // Installing the same handler twice returns it the second time, which proves that the restore
  // above took effect.
  EXPECT_EQ(SetMessageBoxHandler(previous), previous);
}

// The version counts as a whole, not its minor part alone: 2.0 is granted although its minor
// number is as low as that of the refused 1.0.
TEST(SocketsTest, StartupGrantsVersionsFromOneOne) {
  struct Case {
    BYTE major, minor;
    int result;
  } cases[] = {{1, 1, 0}, {2, 2, 0}, {2, 0, 0}, {1, 0, 10092}, {0, 9, 10092}};
  for (const Case& c : cases) {
    WSADATA data{};
    EXPECT_EQ(WSAStartup(MakeSocketVersion(c.major, c.minor), &data), c.result)
        << int(c.major) << "." << int(c.minor);
    if (c.result == 0) {
      // The version reported back is 1.1 for each granted request, also when 2.2 was asked for.
      EXPECT_EQ(data.wVersion, MakeSocketVersion(1, 1));
    }
  }
  EXPECT_EQ(WSAStartup(MakeSocketVersion(1, 1), nullptr), 10014);
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
