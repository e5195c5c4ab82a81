// Tests of the printer query against a real IPP printer (ippeveprinter on loopback).
#include <gtest/gtest.h>

#include <string>

#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "ipp/ipp_test_support.h"
#include "testing/ippeve_printer.h"

namespace {

using IppPeerTest = IppPortTest;

TEST_F(IppPeerTest, ModelStateAndAcceptingJobsFromIppEvePrinter) {
  IppEvePrinter printer("Harbrane", "Loopback 1");
  ASSERT_TRUE(printer.ok()) << printer.Log();
  SetUrl(WideFromUtf8(printer.uri()));
  std::u16string user = u"Jürgen 日本";
  port_.userName = user.data();
  char16_t model[kIppPrinterDescriptionChars] = {};
  ipp_.printerDescription = model;

  EXPECT_TRUE(IppGetPrinterInfo(&port_, kIppQueryModel)) << port_.errorCode;
  EXPECT_EQ(std::u16string(model), u"Harbrane Loopback 1");

  // An idle printer without reasons, accepting jobs.
  port_.errorCode = 55;
  EXPECT_TRUE(IppGetPrinterInfo(&port_, kIppQueryAccepting)) << port_.errorCode;
  EXPECT_EQ(port_.errorCode, 0u);
  EXPECT_EQ(ipp_.acceptingJobs, 1u);
  EXPECT_EQ(ipp_.reasonSeverity, kIppSeverityNone);
  EXPECT_EQ(port_.printerState, 0u);
  EXPECT_EQ(ipp_.requestCounter, 3u);
  EXPECT_EQ(ipp_.statusSocket, INVALID_SOCKET);
}

}  // namespace
