// Sending a spooled job as e-mail: one SMTP session, one message per destination.
#pragma once

#include <string>

#include "mailhand/exit_codes.h"
#include "mailhand/hand_over_reader.h"
#include "mailhand/program_settings.h"

// Sends the spool file as an attachment to every destination of the job. Returns kMailSent
// or the exit code of the failure, with *problem saying what failed (never a secret).
MailExit SendMailJob(const MailJob& job, const ProgramSettings& settings,
                     const std::string& spoolFilePath, std::string* problem);
