// The discovery dialogs as harbrane screenshot pictures them, in English and Japanese, with
// rows from their real sources: the print-server search and the mail-address browse run in
// the searching host of a network of namespaces and list what print-server responders on both
// segments answer; the broadcast-address and segment dialogs list what their search INI keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/screenshot/dialog_view_test_support.h"
#include "testing/child_process.h"
#include "testing/print_server_responder.h"
#include "testing/private_namespaces.h"
#include "testing/run_program.h"
#include "testing/search_network.h"
#include "testing/temp_dir.h"

namespace {

// The search's broadcast list: the second segment, where the branch printer answers, and two
// segments that no host of the network is on.
constexpr char kBroadcastList[] =
    "[UserDefined]\nUDPCount=3\nUDP00=0a3e00ff\nUDP01=c00002ff\nUDP02=c63364ff\n";
// The browse's segments: the second segment and one without hosts, with their masks.
constexpr char kSegmentList[] =
    "[UserDefined]\nUDPCount=2\nUDP00=0a3e00ff\nSNM00=ffffff00\nUDP01=c00002ff\nSNM01=ffffff00\n";

ResponderIdentity Server(const char* name, const char* secondName, BYTE lastMac,
                         const char* address, const char* mail) {
  ResponderIdentity identity;
  identity.name = name;
  identity.secondName = secondName;
  identity.mac[5] = lastMac;
  inet_pton(AF_INET, address, identity.address);
  if (*mail) {
    identity.mailPrinting = true;
    identity.mailValid[0] = true;
    identity.mail[0] = mail;
  }
  return identity;
}

// An install folder of the test's own: the language's texts with the search INIs beside them.
class DiscoveryScreenshot : public ::testing::Test {
 public:
  // harbrane screenshot of the template, once its list holds `rows` rows (within `wait`
  // seconds, unless 0).
  ProgramResult Shoot(const char* id, int rows, const std::string& path, int wait = 0) const {
    std::vector<std::string> arguments = {"--registry",   scratch_.file(std::string(id) + ".db"),
                                          "screenshot",   id,
                                          "--lang",       language_,
                                          "--rows",       std::to_string(rows),
                                          "--ini-folder", install_.path()};
    if (wait) arguments.insert(arguments.end(), {"--wait", std::to_string(wait)});
    arguments.push_back(path);
    return RunProgram(GetBuildBinFolder() + "/harbrane", arguments);
  }

 protected:
  void Prepare(const std::string& language) {
    language_ = language;
    const char* bin = std::getenv("HARBRANE_BIN");
    ASSERT_NE(bin, nullptr);
    std::string texts = std::string(bin) + "/share/harbrane/" + language + "/";
    for (const char* file : {"ZULDLG.INI", "ZULMSG.INI"}) {
      std::filesystem::copy_file(texts + file, install_.file(file));
    }
    std::ofstream(install_.file("ZULMON.INI")) << kBroadcastList;
    std::ofstream(install_.file("ZULSEG.INI")) << kSegmentList;
    folder_ = ScreenshotFolder();
    std::filesystem::create_directories(folder_);
  }

  std::string Picture(const char* name) const {
    return folder_ + "/" + name + "-" + language_ + ".png";
  }

  void ExpectPicture(const std::string& path) const {
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_GT(image.width(), 280) << path;
    EXPECT_GT(image.height(), 240) << path;
  }

  std::string language_;
  TempDir install_;
  TempDir scratch_;
  std::string folder_;
};

// The pictures in one language.
class DiscoveryScreenshots : public DiscoveryScreenshot,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { Prepare(GetParam()); }
};

TEST_P(DiscoveryScreenshots, BroadcastAndSegmentDialogsListTheStoredAddresses) {
  struct Shot {
    const char* id;
    const char* name;
    int rows;
  };
  for (const Shot& shot : {Shot{"202", "broadcast-202", 3}, Shot{"229", "segment-229", 2}}) {
    SCOPED_TRACE(shot.id);
    std::string path = Picture(shot.name);
    ProgramResult made = Shoot(shot.id, shot.rows, path);
    ASSERT_EQ(made.status, 0) << made.err;
    ExpectPicture(path);
  }
}

// A row more than the INI keeps never comes: the maker waits its time and saves nothing.
TEST_F(DiscoveryScreenshot, NoPictureWithoutTheRowsAskedFor) {
  ASSERT_NO_FATAL_FAILURE(Prepare("en"));
  std::string path = scratch_.file("more.png");
  ProgramResult more = Shoot("229", 3, path, 2);
  EXPECT_EQ(more.status, 1);
  EXPECT_EQ(more.err, "harbrane: the dialog \"229\" did not list 3 rows within 2 seconds\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The searching host's part, in a child of its own: the network and its responders, then
// the pictures of the search and the browse. A line for each picture: the template and the
// maker's exit status, and what it said on failure.
std::string ShootTheSearches(const DiscoveryScreenshots& test, const std::string& search,
                             const std::string& browse) {
  std::string error;
  SearchNetwork network;
  if (!UseFilesOnlyResolver(&error) || !EnterPrivateNetwork(&error) ||
      !BuildSearchNetwork(&network, &error)) {
    return "setup failed: " + error;
  }
  // Two print servers on the local segment, the second of which answers only the standard
  // request and prints no mail; one on the second segment, reached only through the lists.
  PrintServerResponder office, label, branch;
  ResponderBehaviour onlyStandard;
  onlyStandard.answerExtended = false;
  if (!office.Start(
          Server("Office 3F", "ps-office-3f", 0x31, kLocalServerA, "print-3f@example.com"), {},
          network.localA, &error) ||
      !label.Start(Server("Label printer", "", 0x32, kLocalServerB, ""), onlyStandard,
                   network.localB, &error) ||
      !branch.Start(
          Server("Branch office", "ps-branch", 0x33, kRemoteServer, "branch-print@example.org"), {},
          network.remote, &error)) {
    return "setup failed: " + error;
  }
  // Every print server, the branch one through the broadcast list; the browse lists the two
  // that print mail, the branch one through the segment list.
  struct Shot {
    const char* id;
    int rows;
    const std::string& path;
  };
  std::string result;
  for (const Shot& shot : {Shot{"201", 3, search}, Shot{"228", 2, browse}}) {
    ProgramResult made = test.Shoot(shot.id, shot.rows, shot.path);
    result += std::string(shot.id) + " " + std::to_string(made.status) + "\n";
    if (made.status != 0) result += made.err;
  }
  return result;
}

TEST_P(DiscoveryScreenshots, SearchAndBrowseListWhatTheNetworkAnswers) {
  ASSERT_EQ(geteuid(), 0u) << "run as root: network namespaces of its own need it";
  std::string search = Picture("search-201"), browse = Picture("mail-browse-228");
  ChildOutcome outcome =
      RunInChild([&] { return ShootTheSearches(*this, search, browse); }, 240000);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.output, "201 0\n228 0\n");
  ExpectPicture(search);
  ExpectPicture(browse);
}

INSTANTIATE_TEST_SUITE_P(Languages, DiscoveryScreenshots, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
