// harbrane: a small spooler that loads the port monitor and manages its ports.
#include <clocale>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "host/add_port_wizard.h"
#include "host/command_line.h"
#include "host/config_commands.h"
#include "host/cups_backend.h"
#include "host/cups_install.h"
#include "host/environment_settings.h"
#include "host/job_commands.h"
#include "host/local_ports.h"
#include "host/monitor_loader.h"
#include "host/port_commands.h"
#include "host/print_command.h"
#include "host/screenshot_command.h"
#include "host/usage.h"
#include "host/view_loader.h"
#include "platform/registry.h"
#include "platform/termination_signal.h"

namespace {

// The options each command accepts, beside --registry.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"ports", {"level"}},
    {"add-port", {"name",
                  "host",
                  "port-num",
                  "queue",
                  "non-rfc-ports",
                  "no-byte-count",
                  "non-spool",
                  "url",
                  "proxy",
                  "system-proxy",
                  "chunked",
                  "user",
                  "server",
                  "from",
                  "to",
                  "sender-name",
                  "auth-id",
                  "password-stdin",
                  "charset",
                  "cover-page",
                  "divide-size",
                  "receipt",
                  "accept-certificate"}},
    {"show", {}},
    {"delete-port", {}},
    {"configure", {}},
    {"set", {"timeout",    "port-num",    "url",       "proxy",      "no-proxy",       "chunked",
             "no-chunked", "chunk-size",  "language",  "user",       "password-stdin", "no-auth",
             "to",         "from",        "server",    "cover-page", "no-cover-page",  "receipt",
             "no-receipt", "divide-size", "no-divide", "charset"}},
    {"printer", {"port", "bidi"}},
    {"print", {"port", "printer", "user", "title", "datatype"}},
    {"jobs", {}},
    {"cancel", {}},
    {"pause", {}},
    {"resume", {}},
    {"screenshot", {"lang", "rows", "wait", "ini-folder"}},
    {"install-cups-backend", {"folder"}},
    {"help", {}},
};

bool CheckOptions(const CommandLine& line, const std::set<std::string>& allowed) {
  for (const auto& [name, value] : line.options) {
    if (name != "registry" && name != "view" && !allowed.count(name)) {
      ReportError("unknown option --" + name, 2);
      return false;
    }
  }
  for (const std::string& flag : line.flags) {
    if (flag != "help" && !allowed.count(flag)) {
      ReportError("unknown option --" + flag, 2);
      return false;
    }
  }
  return true;
}

// harbrane help [COMMAND]: the usage on standard output.
int RunHelpCommand(const CommandLine& line) {
  if (line.words.size() == 1) {
    std::fputs(FullUsage().c_str(), stdout);
    return 0;
  }
  std::string usage = line.words.size() == 2 ? CommandUsage(line.words[1]) : "";
  if (usage.empty()) {
    if (line.words.size() != 2) return ReportUsage("help");
    return ReportError("unknown command \"" + line.words[1] + "\"", 2);
  }
  std::fputs(usage.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (IsCupsBackendRun(argc, argv)) return RunCupsBackend(argc, argv);
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(
          argc, argv,
          {"registry", "level",      "name",        "host", "port-num", "queue",
           "url",      "proxy",      "server",      "from", "to",       "sender-name",
           "auth-id",  "charset",    "divide-size", "port", "printer",  "user",
           "title",    "datatype",   "view",        "lang", "folder",   "accept-certificate",
           "timeout",  "chunk-size", "language",    "rows", "wait",     "ini-folder"},
          &line, &error)) {
    return ReportError(error, 2);
  }
  if (line.words.empty()) {
    if (!HasFlag(line, "help")) {
      std::fputs(FullUsage().c_str(), stderr);
      return 2;
    }
    std::fputs(FullUsage().c_str(), stdout);
    return 0;
  }
  const std::string& command = line.words[0];
  auto options = kCommandOptions.find(command);
  if (options == kCommandOptions.end()) {
    std::fputs(FullUsage().c_str(), stderr);
    return ReportError("unknown command \"" + command + "\"", 2);
  }
  if (!CheckOptions(line, options->second)) return 2;
  if (HasFlag(line, "help")) {
    std::fputs(CommandUsage(command).c_str(), stdout);
    return 0;
  }
  if (command == "help") return RunHelpCommand(line);
  if (!CheckEnvironmentSettings(&error)) return ReportError(error, 2);
  if (auto registry = GetOption(line, "registry")) {
    if (registry->empty()) return ReportError("--registry needs a file name", 2);
    SetRegistryPath(*registry);
  }
  if (command == "install-cups-backend") return RunInstallCupsBackendCommand(line);
  // The screenshot command keeps a registry of its own; every other one needs this one.
  if (command != "screenshot" && !CheckRegistry(&error)) return ReportError(error);

  if (command == "show") return RunShowCommand(line);
  if (command == "jobs") return RunJobsCommand(line);
  if (command == "cancel" || command == "pause" || command == "resume") {
    return RunJobControlCommand(line);
  }

  if (command == "screenshot") return RunScreenshotCommand(line);

  // A signal that asks a print to end cancels its job; a thread of the print takes it, so
  // no thread may leave it to the default action (threads inherit this from here).
  if (command == "print") BlockTerminationSignals();
  HostView view;
  if (!view.Start(GetOption(line, "view").value_or(""), &error)) return ReportError(error, 2);
  LoadedMonitor monitor;
  if (!LoadMonitor(&monitor, &error)) return ReportError(error);
  InstallHostSpooler(monitor.table);
  if (command == "ports") return RunPortsCommand(line, monitor);
  if (command == "add-port" && line.words.size() == 1) {
    return RunAddPortWizard(line, monitor, view.IsShown());
  }
  if (command == "add-port") return RunAddPortCommand(line, monitor);
  if (command == "printer") return RunPrinterCommand(line, monitor);
  if (command == "print") return RunPrintCommand(line, monitor);
  if (command == "configure") return RunConfigureCommand(line, monitor, view.IsShown());
  if (command == "set") return RunSetCommand(line, monitor);
  return RunDeletePortCommand(line, monitor);
}
