// The SMTP session (RFC 5321): greeting, EHLO or HELO, STARTTLS, AUTH, then one mail
// transaction per destination whose message streams the spool file as base64.
#include "mailhand/mail_sender.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <functional>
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

// Cuts a stream of whole lines into fragments of at most budget bytes (at least one line
// each), so that every fragment ends at a line end (RFC 2046 5.2.2 message/partial).
class Fragmenter {
 public:
  Fragmenter(size_t budget, std::function<bool()> startPart,
             std::function<bool(std::string_view)> put)
      : budget_(budget), startPart_(std::move(startPart)), put_(std::move(put)) {}

  bool Put(std::string_view lines) {
    size_t run = 0;
    for (size_t position = 0; position < lines.size();) {
      size_t end = lines.find("\r\n", position);
      end = end == std::string_view::npos ? lines.size() : end + 2;
      if (parts_ == 0 || (used_ > 0 && used_ + (end - position) > budget_)) {
        if (position > run && !put_(lines.substr(run, position - run))) return false;
        run = position;
        if (!startPart_()) return false;
        ++parts_;
        used_ = 0;
      }
      used_ += end - position;
      position = end;
    }
    return lines.size() == run || put_(lines.substr(run));
  }
  size_t parts() const { return parts_; }

 private:
  size_t budget_;
  std::function<bool()> startPart_;
  std::function<bool(std::string_view)> put_;
  size_t parts_ = 0;
  size_t used_ = 0;
};

// What a message of the job holds after its envelope headers: the MIME headers, the text
// part and the attachment's headers (head), the attachment from the spool file, the closing
// boundary (tail).
struct MessageBody {
  std::string head;
  std::string tail;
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
  MailExit Begin(const std::string& destination);
  MailExit End();
  MailExit Stream(const std::string& spoolFilePath, const MessageBody& body,
                  const std::function<bool(std::string_view)>& put);
  std::string EnvelopeHeaders(const std::string& destination, const std::string& messageId);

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

// MAIL FROM, RCPT TO and DATA of one message; a receipt is asked for by DSN (RFC 3461)
// where the server offers it.
MailExit Session::Begin(const std::string& destination) {
  bool dsn = job_.recvConf == 1 && extensions_.keywords.count("DSN") > 0;
  SmtpReply reply =
      connection_.Command("MAIL FROM:<" + job_.senderAddr + ">" + (dsn ? " RET=HDRS" : ""));
  if (reply.code == 0) return Fail(kMailProtocol, "MAIL FROM: " + Said(reply));
  if (reply.code != 250) return Fail(kMailSenderRefused, "the sender was refused: " + Said(reply));
  reply = connection_.Command("RCPT TO:<" + destination + ">" + (dsn ? " NOTIFY=SUCCESS" : ""));
  if (reply.code == 0) return Fail(kMailProtocol, "RCPT TO: " + Said(reply));
  if (reply.code != 250 && reply.code != 251) {
    return Fail(kMailRecipientRefused,
                "the recipient " + destination + " was refused: " + Said(reply));
  }
  reply = connection_.Command("DATA");
  if (reply.code != 354) {
    return Fail(reply.code ? kMailMessageRefused : kMailProtocol, "DATA: " + Said(reply));
  }
  return kMailSent;
}

// The end of the data (RFC 5321 4.1.1.4); what was written ends with CR LF already.
MailExit Session::End() {
  if (!connection_.Write(".\r\n") || !connection_.Flush()) {
    return Fail(kMailProtocol, "the connection broke during the message");
  }
  SmtpReply reply = connection_.ReadReply();
  if (reply.code == 0) return Fail(kMailProtocol, "after the message: " + Said(reply));
  if (reply.code != 250) {
    return Fail(kMailMessageRefused, "the message was refused: " + Said(reply));
  }
  return kMailSent;
}

// Feeds the body to put in pieces of whole lines, the spool file read from its start a
// chunk at a time and encoded as it goes.
MailExit Session::Stream(const std::string& spoolFilePath, const MessageBody& body,
                         const std::function<bool(std::string_view)>& put) {
  OwnFileReader spool;
  std::string why;
  if (!spool.Open(spoolFilePath, &why)) {
    return Fail(kMailSpoolFile, "cannot open the spool file " + spoolFilePath + ": " + why);
  }
  const MailExit broken = kMailProtocol;
  if (!put(body.head)) return Fail(broken, "the connection broke during the message");
  Base64Lines lines;
  std::string chunk(kReadChunk, '\0');
  std::string encoded;
  for (;;) {
    long got = spool.Read(chunk.data(), chunk.size());
    if (got < 0) return Fail(kMailSpoolFile, "cannot read the spool file");
    encoded.clear();
    if (got == 0) {
      lines.Finish(&encoded);
      encoded += body.tail;
    } else {
      lines.Add(chunk.data(), size_t(got), &encoded);
    }
    if (!encoded.empty() && !put(encoded)) {
      return Fail(broken, "the connection broke during the message");
    }
    if (got == 0) return kMailSent;
  }
}

std::string Session::EnvelopeHeaders(const std::string& destination, const std::string& messageId) {
  std::string headers;
  headers += "From: " + FormatMailbox(job_.senderName, job_.senderAddr, job_.charCode) + "\r\n";
  headers += "To: " + destination + "\r\n";
  headers += "Date: " + MailDate(std::time(nullptr)) + "\r\n";
  headers += "Message-ID: <" + messageId + ">\r\n";
  if (job_.recvConf == 1) headers += "Disposition-Notification-To: " + job_.senderAddr + "\r\n";
  return headers;
}

MailExit Session::Send(const std::string& destination, const std::string& spoolFilePath) {
  // The first bytes tell the kind of document.
  ContentKind kind;
  {
    OwnFileReader spool;
    std::string why;
    if (!spool.Open(spoolFilePath, &why)) {
      return Fail(kMailSpoolFile, "cannot open the spool file " + spoolFilePath + ": " + why);
    }
    std::string head(64, '\0');
    long got = spool.Read(head.data(), head.size());
    if (got < 0) return Fail(kMailSpoolFile, "cannot read the spool file");
    head.resize(size_t(got));
    kind = GuessContentKind(head);
  }

  std::string subject =
      "Subject: " +
      EncodeHeaderText(job_.subject.empty() ? job_.jobName : job_.subject, job_.charCode) + "\r\n";
  std::string charset;
  std::string text =
      WithCrLf(ConvertText(job_.body.empty() ? job_.jobName : job_.body, job_.charCode, &charset));
  bool sevenBit = std::all_of(text.begin(), text.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                  text.size() < 998;
  std::string domain = job_.senderAddr.substr(job_.senderAddr.find('@'));
  std::string messageId = RandomHex(16) + "." + job_.jobName + domain;
  std::string boundary = "=_harbrane_" + RandomHex(12);
  std::string fileName = (job_.jobName.empty() ? std::string("job") : job_.jobName) + kind.ending;

  // The MIME entity: the text part, then the job.
  MessageBody body;
  body.head = "MIME-Version: 1.0\r\n";
  body.head += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  body.head += "--" + boundary + "\r\n";
  body.head += "Content-Type: text/plain; charset=" + charset + "\r\n";
  if (sevenBit) {
    body.head += "Content-Transfer-Encoding: 7bit\r\n\r\n" + text;
  } else {
    body.head += "Content-Transfer-Encoding: base64\r\n\r\n";
    Base64Lines lines;
    lines.Add(text.data(), text.size(), &body.head);
    lines.Finish(&body.head);
  }
  body.head += "--" + boundary + "\r\n";
  body.head += "Content-Type: " + std::string(kind.type) + "; name=\"" + fileName + "\"\r\n";
  body.head += "Content-Disposition: attachment; filename=\"" + fileName + "\"\r\n";
  body.head += "Content-Transfer-Encoding: base64\r\n\r\n";
  body.tail = "--" + boundary + "--\r\n";

  DataWriter writer(&connection_);
  auto send = [&writer](std::string_view lines) { return writer.Put(lines); };
  if (job_.divideFile != 1 || job_.divideSize == 0) {
    if (MailExit begun = Begin(destination)) return begun;
    std::string headers = EnvelopeHeaders(destination, messageId) + subject;
    if (!writer.Put(headers)) return Fail(kMailProtocol, "the connection broke during the message");
    if (MailExit streamed = Stream(spoolFilePath, body, send)) return streamed;
    return End();
  }

  // Split: the encapsulated message (its Message-ID, Subject and MIME headers first) in
  // message/partial parts of at most DivideSize kilobytes each, headers included.
  body.head = "Message-ID: <" + messageId + ">\r\n" + subject + body.head;
  auto partHeaders = [&](size_t number, size_t total) {
    return EnvelopeHeaders(destination, RandomHex(16) + "." + job_.jobName + domain) + subject +
           "MIME-Version: 1.0\r\nContent-Type: message/partial; id=\"" + messageId +
           "\"; number=" + std::to_string(number) + "; total=" + std::to_string(total) + "\r\n\r\n";
  };
  size_t limit = size_t(job_.divideSize) * 1024;
  size_t largestHeaders = partHeaders(999999, 999999).size();
  size_t budget = limit > largestHeaders + 80 ? limit - largestHeaders : 80;
  // Counted first, so that every part can carry the total.
  Fragmenter counter(
      budget, [] { return true; }, [](std::string_view) { return true; });
  if (MailExit counted = Stream(
          spoolFilePath, body, [&counter](std::string_view lines) { return counter.Put(lines); })) {
    return counted;
  }
  const size_t total = counter.parts();
  size_t number = 0;
  MailExit failed = kMailSent;
  std::string failure;  // what a part's transaction met, before the stream says it stopped
  auto startPart = [&]() {
    if (number > 0) failed = End();
    if (!failed) failed = Begin(destination);
    if (failed) {
      failure = *problem_;
      return false;
    }
    writer = DataWriter(&connection_);
    return writer.Put(partHeaders(++number, total));
  };
  Fragmenter parts(budget, startPart, send);
  MailExit streamed =
      Stream(spoolFilePath, body, [&parts](std::string_view lines) { return parts.Put(lines); });
  if (failed) return Fail(failed, failure);
  if (streamed) return streamed;
  if (parts.parts() != total)
    return Fail(kMailSpoolFile, "the spool file changed while it was sent");
  return End();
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
