// Reading the e-mail port's settings file: fields at their offsets, the decoded password.
#include "mailhand/hand_over_reader.h"

#include <algorithm>

#include "email/smtp_hand_over.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace hand = smtp_hand_over;

namespace {

// A zero-padded 8-bit text field, up to its first zero or its width.
std::string RawField(const std::string& bytes, size_t offset, size_t width) {
  std::string field = bytes.substr(offset, width);
  size_t end = field.find('\0');
  return end == std::string::npos ? field : field.substr(0, end);
}

// A field in the system code page, as UTF-8.
std::string TextField(const std::string& bytes, size_t offset, size_t width) {
  std::string raw = RawField(bytes, offset, width);
  if (raw.empty()) return raw;
  int units = MultiByteToWideChar(CP_ACP, 0, raw.data(), int(raw.size()), nullptr, 0);
  std::u16string wide(size_t(std::max(units, 0)), u'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, raw.data(), int(raw.size()), wide.data(), units);
  return Utf8FromWide(wide);
}

uint32_t LittleEndian(const std::string& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
  return value;
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

std::string SettingsFilePathFor(const std::string& spoolFilePath) {
  size_t keep = spoolFilePath.size() >= 4 ? spoolFilePath.size() - 4 : 0;
  return spoolFilePath.substr(0, keep) + hand::kSettingsEnding;
}

std::array<uint8_t, 5> ReadAuthPassKey() {
  std::array<uint8_t, 5> key = hand::kDefaultAuthPassKey;
  HKEY monitor = nullptr;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, hand::kMonitorKey, KEY_QUERY_VALUE, &monitor) !=
      ERROR_SUCCESS) {
    return key;
  }
  std::array<uint8_t, 5> stored{};
  DWORD size = DWORD(stored.size());
  DWORD type = REG_NONE;
  if (QueryRegValue(monitor, u"AuthPassKey", &type, stored.data(), &size) == ERROR_SUCCESS &&
      type == REG_BINARY && size == stored.size()) {
    key = stored;
  }
  CloseRegKey(monitor);
  return key;
}

bool ParseHandOverFile(const std::string& bytes, const std::array<uint8_t, 5>& key, MailJob* job,
                       std::string* problem) {
  if (bytes.size() != hand::kFileSize) {
    *problem = "it holds " + std::to_string(bytes.size()) + " bytes instead of " +
               std::to_string(hand::kFileSize);
    return false;
  }
  *job = {};
  job->serverName = TextField(bytes, hand::kServerName, hand::kServerNameWidth);
  job->senderAddr = TextField(bytes, hand::kSenderAddr, hand::kSenderAddrWidth);
  job->senderName = TextField(bytes, hand::kSenderName, hand::kSenderNameWidth);
  job->subject = TextField(bytes, hand::kSubject, hand::kSubjectWidth);
  job->body = TextField(bytes, hand::kBody, hand::kBodyWidth);
  job->authId = TextField(bytes, hand::kAuthId, hand::kAuthIdWidth);
  job->jobName = TextField(bytes, hand::kJobName, hand::kJobNameWidth);
  job->authType = LittleEndian(bytes, hand::kAuthType, 4);
  job->charCode = uint16_t(LittleEndian(bytes, hand::kCharCode, 2));
  job->divideSize = LittleEndian(bytes, hand::kDivideSize, 4);
  job->divideFile = LittleEndian(bytes, hand::kDivideFile, 4);
  job->recvConf = LittleEndian(bytes, hand::kRecvConf, 4);

  // The destinations: the list ends with ";", and empty entries are skipped.
  std::string list = TextField(bytes, hand::kDestAddr, hand::kDestAddrWidth);
  for (size_t start = 0; start <= list.size();) {
    size_t end = std::min(list.find(';', start), list.size());
    std::string address = Trimmed(list.substr(start, end - start));
    if (!address.empty()) job->destinations.push_back(address);
    start = end + 1;
  }

  // The password: its stored length, or up to the first zero for a file without one.
  size_t length = LittleEndian(bytes, hand::kAuthPassLength, 4);
  if (length == 0) length = RawField(bytes, hand::kAuthPass, hand::kAuthPassWidth).size();
  length = std::min(length, hand::kAuthPassWidth);
  job->authPass = bytes.substr(hand::kAuthPass, length);
  for (size_t i = 0; i < length; ++i) {
    job->authPass[i] = char(uint8_t(uint8_t(job->authPass[i]) - key[i % key.size()]));
  }
  return true;
}

bool IsPlainAddress(const std::string& address) {
  size_t at = address.find('@');
  if (at == 0 || at == std::string::npos || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string::npos || address.size() > 254) {
    return false;
  }
  return std::all_of(address.begin(), address.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && std::string_view("<>()[]\\,;:\"").find(c) == std::string::npos;
  });
}

bool CheckMailJob(const MailJob& job, std::string* problem) {
  struct Text {
    const char* name;
    const std::string& value;
  } texts[] = {{"ServerName", job.serverName},
               {"SenderName", job.senderName},
               {"subject", job.subject},
               {"AuthID", job.authId},
               {"job name", job.jobName}};
  for (const Text& text : texts) {
    if (HasLineBreak(text.value)) {
      *problem = std::string(text.name) + " holds a line break";
      return false;
    }
  }
  if (job.serverName.empty()) {
    *problem = "no SMTP server is set";
    return false;
  }
  if (!IsPlainAddress(job.senderAddr)) {
    *problem = "SenderAddr is not a plain e-mail address";
    return false;
  }
  if (job.destinations.empty()) {
    *problem = "DestAddr names no address";
    return false;
  }
  for (const std::string& address : job.destinations) {
    if (!IsPlainAddress(address)) {
      *problem = "DestAddr holds something that is not a plain e-mail address";
      return false;
    }
  }
  return true;
}
