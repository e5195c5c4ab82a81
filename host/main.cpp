// harbrane: a small spooler that loads the port monitor and manages its ports.
#include <clocale>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "host/command_line.h"
#include "host/environment_settings.h"
#include "host/job_commands.h"
#include "host/local_ports.h"
#include "host/monitor_loader.h"
#include "host/port_commands.h"
#include "host/print_command.h"
#include "host/screenshot_command.h"
#include "host/view_loader.h"
#include "platform/registry.h"

namespace {

constexpr char kUsage[] =
    "usage: harbrane [--registry FILE] [--view qt|none] COMMAND ...\n"
    "  ports [--level 1|2]                      list every port the spooler knows\n"
    "  add-port raw --name N --host H [--port-num P]\n"
    "  add-port lpr --name N --host H --queue Q [--non-rfc-ports] [--no-byte-count]\n"
    "  add-port ipp --name N --url URL [--proxy HOST:PORT | --system-proxy] [--chunked]\n"
    "  add-port email --name N --server S --from ADDR --to ADDRS [--sender-name NAME]\n"
    "           (every kind: [--non-spool] sends a RAW job while it is written when its size\n"
    "            is known)\n"
    "  show NAME                                the stored values of a port\n"
    "  delete-port NAME\n"
    "  printer add NAME --port PORT [--bidi]    a printer whose attributes matter\n"
    "  print --port NAME [--printer P] [--user U] [--title T] [--datatype D] FILE|-\n"
    "  jobs                                     the queued jobs of every printer\n"
    "  cancel ID | pause ID | resume ID\n"
    "  screenshot TEMPLATE --lang en|ja OUT.png  a dialog as a PNG picture\n";

// The options each command accepts, beside --registry.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"ports", {"level"}},
    {"add-port",
     {"name", "host", "port-num", "queue", "non-rfc-ports", "no-byte-count", "non-spool", "url",
      "proxy", "system-proxy", "chunked", "server", "from", "to", "sender-name"}},
    {"show", {}},
    {"delete-port", {}},
    {"printer", {"port", "bidi"}},
    {"print", {"port", "printer", "user", "title", "datatype"}},
    {"jobs", {}},
    {"cancel", {}},
    {"pause", {}},
    {"resume", {}},
    {"screenshot", {"lang"}},
};

bool CheckOptions(const CommandLine& line, const std::set<std::string>& allowed) {
  for (const auto& [name, value] : line.options) {
    if (name != "registry" && name != "view" && !allowed.count(name)) {
      ReportError("unknown option --" + name, 2);
      return false;
    }
  }
  for (const std::string& flag : line.flags) {
    if (!allowed.count(flag)) {
      ReportError("unknown option --" + flag, 2);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv,
                        {"registry", "level", "name", "host", "port-num", "queue", "url", "proxy",
                         "server", "from", "to", "sender-name", "port", "printer", "user", "title",
                         "datatype", "view", "lang"},
                        &line, &error)) {
    return ReportError(error, 2);
  }
  if (line.words.empty() || HasFlag(line, "help")) {
    std::fputs(kUsage, line.words.empty() && !HasFlag(line, "help") ? stderr : stdout);
    return line.words.empty() && !HasFlag(line, "help") ? 2 : 0;
  }
  const std::string& command = line.words[0];
  auto options = kCommandOptions.find(command);
  if (options == kCommandOptions.end()) {
    std::fputs(kUsage, stderr);
    return ReportError("unknown command \"" + command + "\"", 2);
  }
  if (!CheckOptions(line, options->second)) return 2;
  if (!CheckEnvironmentSettings(&error)) return ReportError(error, 2);
  if (auto registry = GetOption(line, "registry")) {
    if (registry->empty()) return ReportError("--registry needs a file name", 2);
    SetRegistryPath(*registry);
  }
  // The screenshot command keeps a registry of its own; every other one needs this one.
  if (command != "screenshot" && !CheckRegistry(&error)) return ReportError(error);

  if (command == "show") return RunShowCommand(line);
  if (command == "jobs") return RunJobsCommand(line);
  if (command == "cancel" || command == "pause" || command == "resume") {
    return RunJobControlCommand(line);
  }

  if (command == "screenshot") return RunScreenshotCommand(line);

  HostView view;
  if (!view.Start(GetOption(line, "view").value_or(""), &error)) return ReportError(error, 2);
  LoadedMonitor monitor;
  if (!LoadMonitor(&monitor, &error)) return ReportError(error);
  InstallHostSpooler(monitor.table);
  if (command == "ports") return RunPortsCommand(line, monitor);
  if (command == "add-port") return RunAddPortCommand(line, monitor);
  if (command == "printer") return RunPrinterCommand(line, monitor);
  if (command == "print") return RunPrintCommand(line, monitor);
  return RunDeletePortCommand(line, monitor);
}
