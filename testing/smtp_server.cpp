// The SMTP peer of the e-mail tests: certificate, start, stored messages, decoding.
#include "testing/smtp_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/loopback_port.h"
#include "testing/run_program.h"

namespace {

// Runs a Python mail server as a background process and looks at its work through the files it
// leaves. The constructor prepares the folders, the certificate and the arguments, then starts the
// server; port_ becomes nonzero only once something listens there, and ok() rests on that. Stored
// messages are numbered files in mailDir_, which the query methods read directly, while decoding
// is left to a second script run to its end for each call.
constexpr int kStartTries = 5;

// A missing file gives "", the same as an empty one.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string PeerScript(const char* name) {
  return GetBuildBinFolder() + "/smtp_peer/" + name;
}

}  // namespace

SmtpServer::SmtpServer(const std::string& folder, const SmtpServerOptions& options)
    : folder_(folder), mailDir_(folder + "/mail") {
  mkdir(folder_.c_str(), 0700);
  mkdir(mailDir_.c_str(), 0700);
  std::vector<std::string> arguments = {PeerScript("smtp_peer.py"), "--maildir", mailDir_};
  certificate_ = folder_ + "/cert.pem";
  std::string key = folder_ + "/key.pem";
  ProgramResult made = RunProgram(
      "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                           certificate_, "-days", "2", "-subj", "/CN=localhost", "-addext",
                           "subjectAltName=DNS:localhost,IP:127.0.0.1"});
  // Leaving here keeps port_ at 0 and program_ null, so ok() is false and the destructor has
  // nothing to stop.
  if (made.status != 0) return;
  arguments.insert(arguments.end(), {"--cert", certificate_, "--key", key});
  if (!options.user.empty()) {
    std::string passwordFile = folder_ + "/password";
    // Binary mode keeps the password's bytes as given, and the temporary stream closes at the end
    // of the statement, so the file is complete before the server starts.
    std::ofstream(passwordFile, std::ios::binary) << options.password;
    arguments.insert(arguments.end(), {"--user", options.user, "--password-file", passwordFile});
  }
  if (options.implicitTls) arguments.push_back("--implicit-tls");
  if (options.noEhlo) arguments.push_back("--no-ehlo");
  for (const std::string& address : options.refuse) {
    arguments.insert(arguments.end(), {"--refuse", address});
  }
  // A port free a moment ago may be taken meanwhile: then try another.
  for (int attempt = 0; attempt < kStartTries && port_ == 0; ++attempt) {
    WORD port = FreeLoopbackPort();
    // Finding no port still uses up one of the tries.
    if (!port) continue;
    std::vector<std::string> withPort = arguments;
    withPort.insert(withPort.end(), {"--port", std::to_string(port)});
    program_ =
        std::make_unique<BackgroundProgram>(kSystemPython, withPort, std::vector<std::string>{},
                                            folder_ + "/peer" + std::to_string(attempt));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A server that exits early, for instance because its port was taken, ends this wait at once
    // and the next try begins.
    while (std::chrono::steady_clock::now() < deadline && program_->running()) {
      if (IsListening(port)) {
        port_ = port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

SmtpServer::~SmtpServer() {
  if (!program_) return;
  program_->Signal(SIGTERM);
  program_->Wait(30000);
}

// Counts up from 1.eml to the first gap: with files 1, 2 and 4 the result is 2.
size_t SmtpServer::Count() const {
  size_t count = 0;
  while (Exists(mailDir_ + "/" + std::to_string(count + 1) + ".eml")) ++count;
  return count;
}

std::string SmtpServer::Recipients(size_t n) const {
  return ReadAll(mailDir_ + "/" + std::to_string(n) + ".rcpt");
}

bool SmtpServer::Decode(size_t n, DecodedMail* mail) const {
  return DecodeJoined(n, 1, mail);
}

// first 3 and count 2 pass 3.eml and 4.eml to the script and use the folder decoded3-2, so
// different ranges do not overwrite each other's output.
bool SmtpServer::DecodeJoined(size_t first, size_t count, DecodedMail* mail) const {
  std::string out = folder_ + "/decoded" + std::to_string(first) + "-" + std::to_string(count);
  mkdir(out.c_str(), 0700);
  std::vector<std::string> arguments = {PeerScript("mail_parts.py"), out};
  for (size_t n = first; n < first + count; ++n) arguments.push_back(MessagePath(n));
  ProgramResult decoded = RunProgram(kSystemPython, arguments);
  // On failure only fields["error"] is set and the rest of *mail keeps its earlier contents;
  // success clears it all first.
  if (decoded.status != 0) {
    mail->fields["error"] = decoded.err;
    return false;
  }
  *mail = {};
  std::istringstream lines(decoded.out);
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first '=', so "Subject=a=b" gives "a=b" for Subject. Lines without one
    // are skipped, and a repeated name keeps its last value.
    size_t equals = line.find('=');
    if (equals != std::string::npos) mail->fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  mail->attachment = ReadAll(out + "/attachment");
  mail->text = ReadAll(out + "/text");
  return true;
}

std::string SmtpServer::MessagePath(size_t n) const {
  return mailDir_ + "/" + std::to_string(n) + ".eml";
}

std::string SmtpServer::log() const {
  std::string text;
  // Covers the output name of every possible try, peer0 to peer4; tries that were not made add
  // nothing.
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    text += ReadAll(folder_ + "/peer" + std::to_string(attempt) + ".err");
  }
  return text;
}
