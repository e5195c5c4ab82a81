// The harbrane print command: the job path of print_job.h, with what a terminal shows.
#include "host/print_command.h"

#include <optional>
#include <string>

#include "host/port_commands.h"
#include "host/print_job.h"
#include "host/print_terminal.h"
#include "host/print_watch.h"
#include "host/usage.h"
#include "platform/system_info.h"
#include "platform/termination_signal.h"
#include "platform/text.h"

namespace {

std::u16string DefaultUserName() {
  char16_t user[257] = {};
  DWORD size = DWORD(std::size(user));
  return GetUserNameW(user, &size) ? std::u16string(user) : u"unknown";
}

// The request the command line makes; false (after saying why) on wrong usage.
bool ReadRequest(const CommandLine& line, PrintRequest* request) {
  std::optional<std::string> port = GetOption(line, "port");
  if (!port || port->empty()) {
    ReportError("--port is required", 2);
    return false;
  }
  std::string datatype = GetOption(line, "datatype").value_or("RAW");
  if (datatype.empty()) {
    ReportError("--datatype must not be empty", 2);
    return false;
  }
  request->port = *port;
  request->printer = GetOption(line, "printer");
  request->source = line.words[1];
  request->datatype = WideFromUtf8(datatype);
  std::optional<std::string> user = GetOption(line, "user");
  request->user = user ? WideFromUtf8(*user) : DefaultUserName();
  if (auto title = GetOption(line, "title")) {
    request->document = WideFromUtf8(*title);
  } else if (request->source == "-") {
    request->document = u"stdin";
  } else {
    request->document = WideFromUtf8(request->source.substr(request->source.find_last_of('/') + 1));
  }
  return true;
}

}  // namespace

int RunPrintCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  if (line.words.size() != 2) return ReportUsage("print");
  PrintRequest request;
  if (!ReadRequest(line, &request)) return 2;
  int status;
  int signalNumber;
  {
    PrintTerminal terminal;
    PrintWatch watch(&terminal);
    PrintResult result = PrintDocument(request, monitor, &terminal, &watch);
    status = result.outcome == PrintOutcome::kPrinted ? 0 : ReportError(result.message);
    signalNumber = watch.signal();
  }
  // The job has ended as a cancel ends it; the program ends as the signal asked.
  if (signalNumber) EndByTerminationSignal(signalNumber);
  return status;
}
