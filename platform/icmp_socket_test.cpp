// Tests of the ICMP socket handle: one owner through moves, the descriptor closed once.
#include "platform/icmp_socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace {

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(IcmpSocket, MovesKeepOneOwner) {
  IcmpSocket probe;
  ASSERT_TRUE(probe.Open()) << "no ICMP socket of either kind for this process: run the tests "
                               "as root, or with its group in net.ipv4.ping_group_range";
  IcmpSocketKind kind = probe.kind();
  probe = IcmpSocket();
  size_t before = OpenDescriptors();
  {
    IcmpSocket first;
    ASSERT_TRUE(first.Open());
    IcmpSocket second(std::move(first));
    EXPECT_EQ(first.kind(), IcmpSocketKind::kNone);
    EXPECT_EQ(second.kind(), kind);
    IcmpSocket third;
    ASSERT_TRUE(third.Open());
    EXPECT_EQ(OpenDescriptors(), before + 2);
    third = std::move(second);  // third's own socket is closed
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(third.kind(), kind);
    IcmpSocket& same = third;
    third = std::move(same);
    EXPECT_EQ(third.kind(), kind);
    ASSERT_TRUE(third.Open());  // opening again closes the socket it had
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
