// The hand-over of a spooled e-mail job: the settings file and the mail program's start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "email/smtp_port.h"

// The settings file beside a spool file: its last four characters (".PRN") become ".bin".
std::u16string SmtpSettingsFilePath(std::u16string_view spoolFilePath);
// Appends ";" to the destination list (as far as the field holds it) and fills the
// separators field with one ";" for each ";" of the extended list.
void SmtpPrepareDestinations(SmtpPort* smtp);
// The settings file's bytes for the record (see smtp_hand_over.h); always kFileSize bytes.
std::vector<BYTE> BuildSmtpSettingsFile(const SmtpPort& smtp);
// The mail program's path (the install folder's "Mailhand") and its argument vector:
// "Mailhand", "/A" followed by the spool file's path.
std::string SmtpMailProgramPath();
std::vector<std::string> SmtpMailArguments(const std::string& spoolFilePath);
