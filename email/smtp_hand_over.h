// The hand-over between the e-mail port and the mail program: the settings file's layout,
// the password key and the names both sides agree on. Plain constants, no dependencies, so
// that the mail program shares them without the monitor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace smtp_hand_over {

// The settings file: 8-bit text fields zero-padded to their width and cut at it (no
// terminator when full), integers little-endian.
constexpr size_t kFileSize = 5712;
constexpr size_t kServerName = 0, kServerNameWidth = 33;
constexpr size_t kSenderAddr = 33, kSenderAddrWidth = 65;
constexpr size_t kSenderName = 98, kSenderNameWidth = 256;
constexpr size_t kDestAddr = 354, kDestAddrWidth = 201;      // the list with one ";" appended
constexpr size_t kSeparators = 555, kSeparatorsWidth = 201;  // one ";" per ";" of the list
constexpr size_t kSubject = 756, kSubjectWidth = 66;
constexpr size_t kBody = 822, kBodyWidth = 1028;
constexpr size_t kExtraText = 1850, kExtraTextWidth = 514;
constexpr size_t kAuthId = 2364, kAuthIdWidth = 257;
constexpr size_t kAuthPass = 2621, kAuthPassWidth = 257;  // encoded bytes as stored
constexpr size_t kReserved = 2878;                        // three 32-bit zeros
constexpr size_t kAuthType = 2890;
constexpr size_t kCharCode = 2894;  // 16 bits
constexpr size_t kDivideSize = 2896;
constexpr size_t kDivideFile = 2900;
constexpr size_t kRecvConf = 2904;
constexpr size_t kJobName = 2908, kJobNameWidth = 9;
// The encoded password's length in bytes (32 bits): an encoded password may hold zero
// bytes, so its end is not its first zero. 0 with a non-empty field: up to the first zero.
constexpr size_t kAuthPassLength = 2917;

// CharCode values.
constexpr uint16_t kCharUsAscii = 0;
constexpr uint16_t kCharIso2022Jp = 1;
constexpr uint16_t kCharIso88591 = 2;

// The password key: REG_BINARY "AuthPassKey" of exactly 5 bytes under the monitor key,
// else this default.
constexpr std::array<uint8_t, 5> kDefaultAuthPassKey = {0x40, 0x0B, 0x3F, 0x05, 0x01};
inline constexpr char16_t kMonitorKey[] =
    u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane Port";

// The mail program in the install folder, its option before the spool file's path, and the
// ending of the settings file that replaces the spool file's ".PRN".
inline constexpr char kProgramName[] = "Mailhand";
inline constexpr char kSpoolOption[] = "/A";
inline constexpr char kSettingsEnding[] = ".bin";

}  // namespace smtp_hand_over
