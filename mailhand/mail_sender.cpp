// The SMTP session (RFC 5321): greeting, EHLO or HELO, STARTTLS, AUTH, then one mail
// transaction per destination whose message streams the spool file as base64.
#include "mailhand/mail_sender.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

#include "mailhand/mime.h"
#include "mailhand/smtp_connection.h"
#include "platform/checked_file.h"

namespace {

constexpr size_t kReadChunk = 57 * 1024;  // whole base64 lines

// A server's text fit for a message: printable, short.
std::string Said(const SmtpReply& reply) {
  if (reply.code == 0) return "no reply (connection lost or timed out)";
  std::string text = std::to_string(reply.code);
  if (!reply.lines.empty()) text += " " + reply.lines.front();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return text.substr(0, 200);
}

std::string RandomHex(size_t bytes) {
  unsigned char random[32] = {};
  RAND_bytes(random, int(std::min(bytes, sizeof(random))));
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes && i < sizeof(random); ++i) {
    text.push_back(kHex[random[i] >> 4]);
    text.push_back(kHex[random[i] & 15]);
  }
  return text;
}

// What the server offers after EHLO (RFC 5321 4.1.1.1): the keywords, and AUTH's mechanisms.
struct Extensions {
  std::set<std::string> keywords;
  std::set<std::string> authMechanisms;
};

Extensions ParseExtensions(const SmtpReply& reply) {
  Extensions extensions;
  for (size_t i = 1; i < reply.lines.size(); ++i) {
    std::string line = reply.lines[i];
    for (char& c : line) c = char(std::toupper(static_cast<unsigned char>(c)));
    size_t space = line.find(' ');
    std::string keyword = line.substr(0, space);
    extensions.keywords.insert(keyword);
    if (keyword == "AUTH" && space != std::string::npos) {
      for (size_t start = space + 1; start < line.size();) {
        size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) extensions.authMechanisms.insert(line.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  return extensions;
}

// Writes the message with dot-stuffing (RFC 5321 4.5.2): a line that starts with "." gets
// another one. Lines are CR LF ended by the callers.
class DataWriter {
 public:
  explicit DataWriter(SmtpConnection* connection) : connection_(connection) {}
  bool Put(std::string_view text) {
    std::string stuffed;
    stuffed.reserve(text.size() + 16);
    for (char c : text) {
      if (atLineStart_ && c == '.') stuffed.push_back('.');
      stuffed.push_back(c);
      atLineStart_ = c == '\n';
    }
    return connection_->Write(stuffed);
  }

 private:
  SmtpConnection* connection_;
  bool atLineStart_ = true;
};

class Session {
 public:
  Session(const MailJob& job, const ProgramSettings& settings, std::string* problem)
      : job_(job), settings_(settings), connection_(settings), problem_(problem) {}
  ~Session() { connection_.Close(aborted_); }

  MailExit Open();
  MailExit Send(const std::string& destination, const std::string& spoolFilePath);
  void Quit() {
    connection_.Command("QUIT");
    connection_.Close(false);
  }

 private:
  MailExit Fail(MailExit code, const std::string& what) {
    *problem_ = what;
    return code;
  }
  MailExit Greet();
  MailExit LogIn();
  MailExit WriteMessage(const std::string& destination, OwnFileReader* spool);

  const MailJob& job_;
  const ProgramSettings& settings_;
  SmtpConnection connection_;
  std::string* problem_;
  Extensions extensions_;
  bool aborted_ = true;  // until QUIT, a session that ends is broken off
};

// EHLO, or HELO when the server does not know it (RFC 5321 4.1.4, 3.2).
MailExit Session::Greet() {
  std::string name = connection_.LocalAddressLiteral();
  SmtpReply reply = connection_.Command("EHLO " + name);
  if (reply.code == 250) {
    extensions_ = ParseExtensions(reply);
    return kMailSent;
  }
  if (reply.code == 0) return Fail(kMailProtocol, "EHLO: " + Said(reply));
  reply = connection_.Command("HELO " + name);
  extensions_ = {};
  if (reply.code != 250) return Fail(kMailProtocol, "HELO refused: " + Said(reply));
  return kMailSent;
}

MailExit Session::Open() {
  std::string why;
  if (!connection_.Connect(job_.serverName, &why)) {
    return Fail(kMailUnreachable, "cannot reach the SMTP server " + job_.serverName + " port " +
                                      std::to_string(settings_.port) + ": " + why);
  }
  if (settings_.tls == TlsMode::kImplicit && !connection_.StartTls(job_.serverName, &why)) {
    return Fail(kMailTls, why);
  }
  SmtpReply greeting = connection_.ReadReply();
  if (greeting.code != 220) return Fail(kMailProtocol, "the server's greeting: " + Said(greeting));
  if (MailExit greeted = Greet()) return greeted;

  // STARTTLS (RFC 3207), then greet again: what was offered before no longer counts.
  bool offered = extensions_.keywords.count("STARTTLS") > 0;
  bool wanted = settings_.tls == TlsMode::kStartTls || settings_.tls == TlsMode::kAuto;
  if (!connection_.secure() && wanted && offered) {
    SmtpReply reply = connection_.Command("STARTTLS");
    if (reply.code != 220) return Fail(kMailTls, "STARTTLS refused: " + Said(reply));
    if (!connection_.StartTls(job_.serverName, &why)) return Fail(kMailTls, why);
    if (MailExit greeted = Greet()) return greeted;
  } else if (!connection_.secure() && settings_.tls == TlsMode::kStartTls) {
    return Fail(kMailTls, "the server does not offer STARTTLS");
  }
  if (job_.authType == 1) return LogIn();
  return kMailSent;
}

// AUTH PLAIN (RFC 4616) or LOGIN, over TLS unless plain logins are allowed.
MailExit Session::LogIn() {
  if (!connection_.secure() && !settings_.plainAuth) {
    return Fail(kMailAuthUnavailable,
                "the login would go out without TLS (PlainAuth=1 in Mailhand.ini allows it)");
  }
  SmtpReply reply;
  if (extensions_.authMechanisms.count("PLAIN")) {
    std::string credentials = Base64(std::string(1, '\0') + job_.authId + '\0' + job_.authPass);
    reply = connection_.Command("AUTH PLAIN " + credentials);
    if (reply.code == 334) reply = connection_.Command(credentials);
  } else if (extensions_.authMechanisms.count("LOGIN")) {
    reply = connection_.Command("AUTH LOGIN");
    if (reply.code == 334) reply = connection_.Command(Base64(job_.authId));
    if (reply.code == 334) reply = connection_.Command(Base64(job_.authPass));
  } else {
    return Fail(kMailAuthUnavailable, "the server offers neither AUTH PLAIN nor AUTH LOGIN");
  }
  if (reply.code == 235) return kMailSent;
  if (reply.code == 0) return Fail(kMailProtocol, "AUTH: " + Said(reply));
  return Fail(kMailAuthRefused, "the login was refused: " + Said(reply));
}

MailExit Session::WriteMessage(const std::string& destination, OwnFileReader* spool) {
  // The first bytes tell the kind of document.
  std::string head(kReadChunk, '\0');
  long got = spool->Read(head.data(), head.size());
  if (got < 0) return Fail(kMailSpoolFile, "cannot read the spool file");
  head.resize(size_t(got));
  ContentKind kind = GuessContentKind(head);

  std::string subject = job_.subject.empty() ? job_.jobName : job_.subject;
  std::string bodyText = job_.body.empty() ? job_.jobName : job_.body;
  std::string charset;
  std::string body = WithCrLf(ConvertText(bodyText, job_.charCode, &charset));
  bool sevenBit = std::all_of(body.begin(), body.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  size_t domainAt = job_.senderAddr.find('@');
  std::string boundary = "=_harbrane_" + RandomHex(12);
  std::string fileName = (job_.jobName.empty() ? std::string("job") : job_.jobName) + kind.ending;

  std::string headers;
  headers += "From: " + FormatMailbox(job_.senderName, job_.senderAddr, job_.charCode) + "\r\n";
  headers += "To: " + destination + "\r\n";
  headers += "Date: " + MailDate(std::time(nullptr)) + "\r\n";
  headers += "Message-ID: <" + RandomHex(16) + "." + job_.jobName +
             job_.senderAddr.substr(domainAt) + ">\r\n";
  headers += "Subject: " + EncodeHeaderText(subject, job_.charCode) + "\r\n";
  if (job_.recvConf == 1) headers += "Disposition-Notification-To: " + job_.senderAddr + "\r\n";
  headers += "MIME-Version: 1.0\r\n";
  headers += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  headers += "--" + boundary + "\r\n";
  headers += "Content-Type: text/plain; charset=" + charset + "\r\n";
  if (sevenBit) {
    headers += "Content-Transfer-Encoding: 7bit\r\n\r\n" + body;
  } else {
    headers += "Content-Transfer-Encoding: base64\r\n\r\n";
    Base64Lines lines;
    lines.Add(body.data(), body.size(), &headers);
    lines.Finish(&headers);
  }
  headers += "--" + boundary + "\r\n";
  headers += "Content-Type: " + std::string(kind.type) + "; name=\"" + fileName + "\"\r\n";
  headers += "Content-Disposition: attachment; filename=\"" + fileName + "\"\r\n";
  headers += "Content-Transfer-Encoding: base64\r\n\r\n";

  DataWriter writer(&connection_);
  if (!writer.Put(headers)) return Fail(kMailProtocol, "the connection broke during the message");
  // The document, streamed: a chunk read, encoded and queued at a time.
  Base64Lines lines;
  std::string encoded;
  std::string chunk = std::move(head);
  for (;;) {
    encoded.clear();
    lines.Add(chunk.data(), chunk.size(), &encoded);
    if (!connection_.Write(encoded)) {
      return Fail(kMailProtocol, "the connection broke during the message");
    }
    if (chunk.empty()) break;
    chunk.resize(kReadChunk);
    got = spool->Read(chunk.data(), chunk.size());
    if (got < 0) return Fail(kMailSpoolFile, "cannot read the spool file");
    chunk.resize(size_t(got));
  }
  encoded.clear();
  lines.Finish(&encoded);
  encoded += "--" + boundary + "--\r\n";
  if (!connection_.Write(encoded)) {
    return Fail(kMailProtocol, "the connection broke during the message");
  }
  return kMailSent;
}

MailExit Session::Send(const std::string& destination, const std::string& spoolFilePath) {
  OwnFileReader spool;
  std::string why;
  if (!spool.Open(spoolFilePath, &why)) {
    return Fail(kMailSpoolFile, "cannot open the spool file " + spoolFilePath + ": " + why);
  }
  SmtpReply reply = connection_.Command("MAIL FROM:<" + job_.senderAddr + ">");
  if (reply.code == 0) return Fail(kMailProtocol, "MAIL FROM: " + Said(reply));
  if (reply.code != 250) return Fail(kMailSenderRefused, "the sender was refused: " + Said(reply));
  reply = connection_.Command("RCPT TO:<" + destination + ">");
  if (reply.code == 0) return Fail(kMailProtocol, "RCPT TO: " + Said(reply));
  if (reply.code != 250 && reply.code != 251) {
    return Fail(kMailRecipientRefused,
                "the recipient " + destination + " was refused: " + Said(reply));
  }
  reply = connection_.Command("DATA");
  if (reply.code != 354) {
    return Fail(reply.code ? kMailMessageRefused : kMailProtocol, "DATA: " + Said(reply));
  }
  if (MailExit written = WriteMessage(destination, &spool)) return written;
  // The end of the data (RFC 5321 4.1.1.4): the message ends with CR LF already.
  if (!connection_.Write(".\r\n") || !connection_.Flush()) {
    return Fail(kMailProtocol, "the connection broke during the message");
  }
  reply = connection_.ReadReply();
  if (reply.code == 0) return Fail(kMailProtocol, "after the message: " + Said(reply));
  if (reply.code != 250)
    return Fail(kMailMessageRefused, "the message was refused: " + Said(reply));
  return kMailSent;
}

}  // namespace

MailExit SendMailJob(const MailJob& job, const ProgramSettings& settings,
                     const std::string& spoolFilePath, std::string* problem) {
  Session session(job, settings, problem);
  if (MailExit opened = session.Open()) return opened;
  for (const std::string& destination : job.destinations) {
    if (MailExit sent = session.Send(destination, spoolFilePath)) return sent;
  }
  session.Quit();
  return kMailSent;
}
