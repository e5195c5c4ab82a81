// The mail program's exit codes: how a hand-over ended. The table is in mailhand/README.md.
#pragma once

enum MailExit : int {
  kMailSent = 0,
  kMailUsage = 1,              // the command line is not "/A<spool file path>"
  kMailSettingsFile = 2,       // the settings file is missing, unreadable or not 5712 bytes
  kMailBadSettings = 3,        // a field of the settings file cannot be mailed
  kMailSpoolFile = 4,          // the spool file is missing or unreadable
  kMailProgramSettings = 5,    // Mailhand.ini holds a value that cannot be used
  kMailUnreachable = 10,       // no connection to the SMTP server
  kMailTls = 11,               // TLS could not be set up, or the certificate was refused
  kMailAuthRefused = 12,       // the server refused the login
  kMailAuthUnavailable = 13,   // no way to log in that the server and the settings allow
  kMailSenderRefused = 14,     // MAIL FROM refused
  kMailRecipientRefused = 15,  // RCPT TO refused
  kMailMessageRefused = 16,    // DATA or the message refused
  kMailProtocol = 17,          // the server broke off, timed out or answered out of turn
};
