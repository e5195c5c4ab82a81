// The usage text of the harbrane command: the whole of it, and each command's part.
#include "host/usage.h"

#include <cstdio>
#include <sstream>

namespace {

// Each command's synopsis lines (starting with its name), then indented lines that say what
// it does.
struct CommandHelp {
  // FindCommand compares this exactly, case included. It has to repeat the first word of text,
  // because the help test looks for the name right after the indentation of a line.
  const char* command;
  // Column 0 carries meaning here: ReportUsage takes a line that starts with a space as
  // explanation and leaves it out. The continuation of a long synopsis is indented as well, so it
  // appears in the help but not in the error output.
  const char* text;
};

// Has no line end of its own. FullUsage and CommandUsage put "usage: " before it and the newline
// after it, so both open with the same line.
constexpr char kGlobalOptions[] = "harbrane [--registry FILE] [--view qt|none] COMMAND ...";

// The order of the entries is the order of the full help. The help test compares that output byte
// for byte with a code block in README.md, so a changed entry needs the same change there.
// Neighbouring literals without a comma join into one string: the two literals of "add-port ipp"
// form a single output line because the first has no \n.
constexpr CommandHelp kCommands[] = {
    {"ports",
     "ports [--level 1|2]\n"
     "    every port the spooler knows: ours in list order, then the local ports; level 2\n"
     "    adds monitor and description, tab-separated\n"},
    {"add-port",
     "add-port\n"
     "    opens the add-port wizard (needs a view: a display, or --view qt)\n"
     "add-port raw --name N --host H [--port-num P]\n"
     "add-port lpr --name N --host H --queue Q [--non-rfc-ports] [--no-byte-count] [--non-spool]\n"
     "add-port ipp --name N --url URL [--proxy HOST:PORT | --system-proxy] [--chunked] "
     "[--user NAME] [--non-spool]\n"
     "    [--accept-certificate SHA256]\n"
     "add-port email --name N --server S --from ADDR --to ADDRS [--sender-name NAME]\n"
     "    [--auth-id ID [--password-stdin]] [--charset us-ascii|iso-2022-jp|iso-8859-1]\n"
     "    [--cover-page] [--divide-size KB] [--receipt]\n"
     "    adds a port; --password-stdin reads the SMTP password from the first line of\n"
     "    standard input; --divide-size mails larger jobs in parts of at most KB kilobytes;\n"
     "    --receipt asks for a receipt; --non-spool (LPR and IPP ports): a job of data\n"
     "    type RAW whose size is known is sent while it is written instead of spooled first\n"
     "    (RAW ports, LPR ports with --no-byte-count and chunked IPP ports always send so,\n"
     "    e-mail ports always spool); --user (IPP ports): Basic authentication as NAME,\n"
     "    the password asked for on the terminal without echo, or else read as the first\n"
     "    line of standard input; for an ipps:// or https:// URL the printer's certificate\n"
     "    must be verified by the system's trusted certificates, or else be accepted: by its\n"
     "    SHA-256 fingerprint with --accept-certificate, or when asked on the terminal; a job\n"
     "    then takes that certificate only\n"},
    {"show",
     "show NAME\n"
     "    the stored values of a port, tab-separated (passwords masked; control characters\n"
     "    and backslashes as escapes such as \\n, \\t, \\\\)\n"},
    {"delete-port", "delete-port NAME\n"},
    {"configure",
     "configure NAME\n"
     "    the port's configuration dialog (needs a view: a display and the Qt view)\n"},
    {"set",
     "set NAME [--timeout S] [--port-num P] [--url URL] [--proxy HOST:PORT | --no-proxy]\n"
     "    [--chunked | --no-chunked] [--chunk-size BYTES] [--language TAG]\n"
     "    [--user U] [--password-stdin] [--no-auth] [--to ADDRS] [--from ADDR] [--server S]\n"
     "    [--cover-page | --no-cover-page] [--receipt | --no-receipt]\n"
     "    [--divide-size KB | --no-divide] [--charset us-ascii|iso-2022-jp|iso-8859-1]\n"
     "    changes what the port's configuration dialog changes, with its checks and\n"
     "    messages; the rest keeps its stored value; --password-stdin reads the password\n"
     "    from the first line of standard input\n"},
    {"printer",
     "printer add NAME --port PORT [--bidi]\n"
     "    a printer whose attributes matter (--bidi: bidirectional support on)\n"},
    {"print",
     "print --port NAME [--printer P] [--user U] [--title T] [--datatype TYPE] FILE|-\n"
     "    prints a document (- reads standard input) through the port; TYPE is the job's\n"
     "    data type, RAW unless given; exit status 0 only when the job reached the printer;\n"
     "    SIGTERM, SIGHUP or SIGINT cancel the job\n"},
    {"jobs",
     "jobs\n"
     "    the jobs of every printer, also those of other processes, tab-separated under a\n"
     "    header line: ID PRINTER USER DOCUMENT BYTES STATUS STALE MESSAGE (why it waits)\n"},
    {"cancel", "cancel ID\n    cancels the job of a running \"harbrane print\"\n"},
    {"pause", "pause ID\n    holds the job of a running \"harbrane print\"\n"},
    {"resume", "resume ID\n    lets a paused job go on\n"},
    {"install-cups-backend",
     "install-cups-backend [--folder DIR]\n"
     "    puts this program into CUPS's backend folder (DIR, /usr/lib/cups/backend unless\n"
     "    given) as \"harbrane\", owned by root with mode 0700, with the monitor library\n"
     "    and its texts; then harbrane:/PORTNAME is a device URI for lpadmin -v; needs root\n"},
    {"screenshot",
     "screenshot TEMPLATE --lang en|ja [--rows N [--wait SECONDS]] [--ini-folder DIR] OUT.png\n"
     "    a dialog as a PNG picture; --rows N waits (60 seconds unless --wait says) until\n"
     "    the dialog's list holds N rows (the search's answers, or the stored addresses);\n"
     "    DIR holds the INI files instead of the language's folder\n"},
    {"help", "help [COMMAND]\n    this text, or the part of one command (also COMMAND --help)\n"},
};

// A linear search that hands out a pointer into the constant table. The pointer stays valid for
// the whole run and must not be freed. An empty name matches no entry, so it counts as unknown.
const CommandHelp* FindCommand(const std::string& command) {
  for (const CommandHelp& help : kCommands) {
    // The std::string on the left makes this a comparison of characters, not of addresses.
    if (command == help.command) return &help;
  }
  return nullptr;
}

// Every line of text, each indented by two spaces.
std::string Indented(const char* text) {
  // getline drops each line end and the loop puts it back, so the final \n of an entry gives no
  // extra blank line: "delete-port NAME\n" becomes "  delete-port NAME\n". Explanations already
  // start with four spaces and end up with six.
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) out += "  " + line + "\n";
  return out;
}

}  // namespace

// Needs no lookup and can't fail. The entries follow each other without blank lines, since
// Indented adds nothing between them.
std::string FullUsage() {
  std::string out = std::string("usage: ") + kGlobalOptions + "\n";
  for (const CommandHelp& help : kCommands) out += Indented(help.text);
  return out;
}

// The result for a known command is never empty, as it begins with "usage: ". A caller can
// therefore take an empty string as the sign of an unknown name.
std::string CommandUsage(const std::string& command) {
  const CommandHelp* help = FindCommand(command);
  if (!help) return "";
  return std::string("usage: ") + kGlobalOptions + "\n" + Indented(help->text);
}

// Prints the short form for a mistyped command line, where the explanations would bury the error.
// An unknown command prints nothing here but still gives 2, so naming the unknown command is up to
// the caller.
int ReportUsage(const std::string& command) {
  const CommandHelp* help = FindCommand(command);
  // The empty text stands in for a missing entry, because a string stream can't be built from a
  // null pointer. The loop then runs zero times.
  std::istringstream lines(help ? help->text : "");
  for (std::string line; std::getline(lines, line);) {
    // Keeps the lines that start in column 0. For "add-port" these are five: the bare wizard form,
    // then raw, lpr, ipp and email. The empty check stops a blank line from being printed as a
    // synopsis.
    if (!line.empty() && line[0] != ' ')
      std::fprintf(stderr, "harbrane: usage: harbrane %s\n", line.c_str());
  }
  return 2;
}
