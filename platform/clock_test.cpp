// Tests of the scaled clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Runs the process-wide clock at different scales and checks the tick count, Sleep and the wait
// conversion against each other. The scale outlives a test, so the fixture puts it back to 1.
// ParseClockScale works on its argument alone and is tested without the fixture.
class ClockTest : public ::testing::Test {
 protected:
  ~ClockTest() override { SetClockScale(1); }
};

TEST_F(ClockTest, ScaledSleepAdvancesTheTickCountByTheFullTime) {
  SetClockScale(1000);
  DWORD before = GetTickCount();
  Sleep(10000);
  // The difference is taken in 32 bits, so a wrap in between does no harm: from 4294967000 to 9704
  // is still 10000.
  EXPECT_GE(DWORD(GetTickCount() - before), 10000u);
}

TEST_F(ClockTest, TickCountStaysMonotonicWhenTheScaleDrops) {
  SetClockScale(1000);
  Sleep(20000);  // 20 real ms, so that a count without offset would fall far back
  uint64_t fast = GetTickCount64();
  SetClockScale(1);
  uint64_t slow = GetTickCount64();
  EXPECT_GE(slow, fast);
  // At scale 1 this allows less than one real second between the two readings.
  EXPECT_LT(slow - fast, 1000u);
  // And it runs on at once rather than standing still until real time catches up.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(GetTickCount64(), slow);
  SetClockScale(1000);
  EXPECT_GE(GetTickCount64(), slow);
}

TEST_F(ClockTest, ScaleIsAtLeastOneAndWaitsScaleDownRoundedUp) {
  SetClockScale(0.25);
  EXPECT_EQ(GetClockScale(), 1.0);
  EXPECT_EQ(ScaleWaitToReal(1234), 1234u);
  SetClockScale(1000);
  EXPECT_EQ(GetClockScale(), 1000.0);
  EXPECT_EQ(ScaleWaitToReal(10000), 10u);
  // 1 / 1000 is 0.001 real ms, rounded up to 1 so that a short wait does not become none.
  EXPECT_EQ(ScaleWaitToReal(1), 1u);
  EXPECT_EQ(ScaleWaitToReal(0), 0u);
  EXPECT_EQ(ScaleWaitToReal(INFINITE), INFINITE);
  SetClockScale(NAN);
  EXPECT_EQ(GetClockScale(), 1.0);
}

TEST(ParseClockScaleTest, AcceptsOnlyFiniteNumbersOfAtLeastOne) {
  struct Case {
    const char* text;
    double scale;
  } cases[] = {{nullptr, 1}, {"", 1},  {"1000", 1000}, {"2.5", 2.5}, {"0.5", 1},
               {"-3", 1},    {"x", 1}, {"10x", 1},     {"inf", 1},   {"nan", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseClockScale(c.text), c.scale) << (c.text ? c.text : "(null)");
  }
}

}  // namespace
