// Lanscout: senses the IPX networks for the print-server search and writes them into the
// search INI named by its one argument, section "IPXNetWorks" ("NETCOUNT", "Net%02d"). This
// system's kernels have no IPX family, so it finds no network: it writes a count of 0 and
// removes the network keys of an earlier count. Exit code 0, or 1 when the file could not
// be written, 2 for a wrong command line.
#include <cstdio>

#include "platform/profile.h"
#include "platform/text.h"

namespace {

constexpr int kMaxNetworks = 128;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: Lanscout SEARCH-INI\n");
    return 2;
  }
  std::u16string ini = WideFromUtf8(argv[1]);
  int old = int(GetPrivateProfileIntW(u"IPXNetWorks", u"NETCOUNT", 0, ini.c_str()));
  if (old > kMaxNetworks) old = kMaxNetworks;
  bool written =
      WritePrivateProfileStringW(u"IPXNetWorks", u"NETCOUNT", u"0", ini.c_str()) != FALSE;
  for (int i = 0; written && i < old; ++i) {
    char key[8];
    std::snprintf(key, sizeof(key), "Net%02d", i);
    written = WritePrivateProfileStringW(u"IPXNetWorks", WideFromUtf8(key).c_str(), nullptr,
                                         ini.c_str()) != FALSE;
  }
  return written ? 0 : 1;
}
