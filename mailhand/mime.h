// Pieces of an Internet message (RFC 5322, MIME RFC 2045-2047): header texts in the mail's
// character set, base64 in lines, the kind of a job's data, dates and identifiers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The MIME name of a CharCode (0 us-ascii, 1 iso-2022-jp, 2 iso-8859-1; others us-ascii).
const char* CharsetName(uint16_t charCode);

// Text (UTF-8) in the mail's character set: *charset receives the set used, which is
// utf-8 when the text has characters the chosen set lacks.
std::string ConvertText(const std::string& utf8, uint16_t charCode, std::string* charset);

// A header field's text: as it is when it is plain printable ASCII (and cannot be taken for
// an encoded word), else encoded words (RFC 2047 "B" encoding) of at most 75 characters,
// each whole characters of the set, joined by a folding line break.
std::string EncodeHeaderText(const std::string& utf8, uint16_t charCode);

// "From" text: the address alone, or the display name (a quoted string, or encoded words)
// followed by the address in angle brackets.
std::string FormatMailbox(const std::string& displayName, const std::string& address,
                          uint16_t charCode);

std::string Base64(std::string_view data);

// Base64 in lines of 76 characters, each ended by CR LF, fed in pieces of any size.
class Base64Lines {
 public:
  // Appends the lines complete so far to out.
  void Add(const char* data, size_t size, std::string* out);
  // Appends the rest (the last line, padded).
  void Finish(std::string* out);

 private:
  std::string pending_;  // fewer than 57 bytes: one line's worth
};

// The MIME type and a file name ending for data that starts with head: PDF, PostScript,
// PCL or PJL, else application/octet-stream.
struct ContentKind {
  const char* type;
  const char* ending;
};
ContentKind GuessContentKind(std::string_view head);

// "Wed, 30 Dec 2026 11:25:06 +0000" (RFC 5322 3.3), in UTC.
std::string MailDate(std::time_t when);

// Text lines ended by CR LF: lone CR and LF become CR LF, and the text ends with one.
std::string WithCrLf(const std::string& text);
