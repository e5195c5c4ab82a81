// Reading the settings file that the e-mail port writes beside a spool file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A job's mail settings; texts are UTF-8, converted from the system code page.
struct MailJob {
  std::string serverName;
  std::string senderAddr;
  std::string senderName;
  std::vector<std::string> destinations;  // DestAddr split at ";", blanks trimmed, none empty
  std::string subject;
  std::string body;
  std::string authId;
  std::string authPass;  // decoded, in the system code page, byte for byte
  uint32_t authType = 0;
  uint16_t charCode = 0;
  uint32_t divideSize = 0;
  uint32_t divideFile = 0;
  uint32_t recvConf = 0;
  std::string jobName;
};

// The settings file's path: the spool file's with its last four characters (".PRN")
// replaced by ".bin".
std::string SettingsFilePathFor(const std::string& spoolFilePath);

// The password key: the monitor key's "AuthPassKey" of exactly 5 bytes, else the default.
std::array<uint8_t, 5> ReadAuthPassKey();

// Parses the file's bytes. False with *problem when it is not 5712 bytes.
bool ParseHandOverFile(const std::string& bytes, const std::array<uint8_t, 5>& key, MailJob* job,
                       std::string* problem);

// Checks what must hold before anything is sent: a server, a sender and at least one
// destination, every address a plain one (no blank, control character, "<", ">" or other
// character that could change an SMTP command) and no header text with CR or LF. False
// with *problem naming the field.
bool CheckMailJob(const MailJob& job, std::string* problem);
bool IsPlainAddress(const std::string& address);
