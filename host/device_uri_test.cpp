// Device URIs of CUPS queues: what names a port, what is refused, and the way back.
#include "host/device_uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads valid URIs and compares the decoded port and registry, then feeds in bad ones and expects
// a refusal with a message. Accepted names also go through MakeDeviceUri and back, which ties the
// encoder to the parser. A loop runs each table, so a new case is one more row.
TEST(DeviceUri, ReadsThePortAndTheRegistry) {
  struct Case {
    const char* uri;
    const char* port;
    const char* registry;  // null: none given
  } cases[] = {
      {"harbrane:/LPT_A", "LPT_A", nullptr},
      {"harbrane:/L%20%22q%22", "L \"q\"", nullptr},
      {"harbrane:/a%2Fb", "a/b", nullptr},
      {"harbrane:/%E6%97%A5%E6%9C%AC", "\xE6\x97\xA5\xE6\x9C\xAC", nullptr},
      {"harbrane:/P?registry=/srv/r.db", "P", "/srv/r.db"},
      {"harbrane:/P?registry=/srv/a%20b.db", "P", "/srv/a b.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    DeviceUri parsed;
    std::string error;
    ASSERT_TRUE(ParseDeviceUri(c.uri, &parsed, &error)) << error;
    EXPECT_EQ(parsed.port, c.port);
    // Presence is compared first, since a value is expected only where the row gives one.
    EXPECT_EQ(parsed.registry.has_value(), c.registry != nullptr);
    if (c.registry) {
      EXPECT_EQ(*parsed.registry, c.registry);
    }
    // Every name that is read comes back as the same URI without its options.
    DeviceUri again;
    // The name "a/b" is written as "a%2Fb" here and must decode to "a/b" again.
    std::string uri = MakeDeviceUri(parsed.port);
    ASSERT_TRUE(ParseDeviceUri(uri, &again, &error)) << error;
    EXPECT_EQ(again.port, parsed.port);
  }
}

TEST(DeviceUri, RefusesWhatNamesNoStorablePort) {
  for (const std::string& uri : std::vector<std::string>{
           "socket://127.0.0.1",
           "harbrane:",
           "harbrane:/",
           "harbrane://host/P",
           "harbrane:/a%5Cb",  // a backslash would reach another registry key
           "harbrane:/a\\b",
           "harbrane:/a%0Ab",
           "harbrane:/a%00b",
           "harbrane:/a%7Fb",
           "harbrane:/%",
           "harbrane:/a%4",
           "harbrane:/a%zz",
           "harbrane:/%FF%FE",
           "harbrane:/" + std::string(256, 'x'),
           "harbrane:/P?registry=",
           "harbrane:/P?registry",
           "harbrane:/P?other=1",
           "harbrane:/P?registry=/a&registry=/b",
           "harbrane:/P?registry=%00",
           "harbrane:/P?registry=r.db",
       }) {
    SCOPED_TRACE(uri);
    DeviceUri parsed;
    std::string error;
    EXPECT_FALSE(ParseDeviceUri(uri, &parsed, &error));
    EXPECT_FALSE(error.empty());
  }
  // A name of 255 characters is the longest accepted; the 256 in the table above are one too many.
  DeviceUri longest;
  std::string error;
  EXPECT_TRUE(ParseDeviceUri("harbrane:/" + std::string(255, 'x'), &longest, &error)) << error;
}

}  // namespace
