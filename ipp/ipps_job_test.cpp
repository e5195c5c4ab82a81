// Tests of the IPP port's jobs over TLS, against an IPP printer of our own behind a TLS front:
// a printer that stops reading for longer than the time-out, and a job deleted while its
// body is under way.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "core/job_test_support.h"
#include "core/port_list.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_response.h"
#include "platform/text.h"
#include "testing/ipp_fault_printer.h"
#include "testing/test_certificates.h"
#include "testing/test_data.h"
#include "testing/tls_front.h"

namespace {

constexpr unsigned kPrintJob = 0x0002;
constexpr unsigned kGetPrinterAttributes = 0x000B;

class IppsJobTest : public JobPipeline {
 protected:
  IppsJobTest() : certificate_(MakeTestCertificate("localhost", -1, 30)) {}

  // A port to the front's printer that accepts the front's certificate.
  IniPort* AddIppsPort(const TlsFront& front, DWORD timeout) {
    IniPort* port = AddPort(u"IPPS1", kProtocolIpp, {{u"Chunked", 1}, {u"Timeout", timeout}});
    const std::u16string url =
        u"ipps://localhost:" + WideFromUtf8(std::to_string(front.port())) + u"/ipp/print";
    std::string digits;
    for (char c : certificate_.fingerprint) {
      if (c != ':') digits += c;
    }
    const std::u16string pin = WideFromUtf8(digits);
    const std::u16string key = std::u16string(gszPortsKey) + u"\\IPPS1";
    EXPECT_TRUE(WriteRegistry(key.c_str(), u"URL", url.data(), DWORD(url.size() * 2), REG_SZ));
    EXPECT_TRUE(WriteRegistry(key.c_str(), kIppCertificateValue, pin.data(), DWORD(pin.size() * 2),
                              REG_SZ));
    return port;
  }
  std::future<BOOL> WriteAsync(IniPort* port, const std::string& data) {
    return std::async(std::launch::async, [port, &data] {
      DWORD written = 0;
      return WritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                       DWORD(data.size()), &written);
    });
  }

  TestCertificate certificate_;
};

// The printer takes no bytes for longer than the time-out while TLS records wait to go out:
// the printer is asked why on a TLS connection of its own, and once it reads again the job goes
// on with the very record that waited; not a byte is lost or sent twice, and every connection
// ends with close_notify.
TEST_F(IppsJobTest, ATimeOutOverTlsGoesOnWhereItStopped) {
  ASSERT_FALSE(certificate_.certificate.empty());
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  TlsFront front(printer.port());
  ASSERT_TRUE(front.ok());
  front.SetCertificate(certificate_);
  printer.HoldJobs();
  IniPort* port = AddIppsPort(front, 10000);
  FastClock fast(100);
  spooler_.AddJob(31, TestJob{});
  ASSERT_TRUE(StartDoc(port, 31));
  const std::string data = PatternedBytes(16 << 20, 31);
  std::future<BOOL> written = WriteAsync(port, data);
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.JobHeld(); }, 60000));
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.StateQueries() >= 2; }, 60000))
      << "the printer is asked after the time-out";

  printer.Release();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_TRUE(written.get());
  SetClockScale(1);
  EXPECT_TRUE(EndDocPort(port)) << port->errorCode;
  std::vector<IppFaultRequest> requests = printer.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().operation, kGetPrinterAttributes);
  EXPECT_EQ(requests.back().operation, kPrintJob);
  EXPECT_EQ(requests.back().document.size(), data.size());
  EXPECT_TRUE(requests.back().document == data);
  EXPECT_GE(front.Handshakes(), 3u) << "the check, the job and the question after the time-out";
  ASSERT_TRUE(spooler_.WaitFor([&] { return front.OrderlyEnds() == front.Handshakes(); }, 60000));
  EXPECT_EQ(front.CutEnds(), 0u);
}

// A job deleted while its body goes out over TLS ends there: its connection is cut off, and the
// printer has no whole job.
TEST_F(IppsJobTest, ADeletedJobOverTlsLeavesThePrinterNoWholeJob) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  TlsFront front(printer.port());
  ASSERT_TRUE(front.ok());
  front.SetCertificate(certificate_);
  printer.HoldJobs();
  IniPort* port = AddIppsPort(front, kNoTimeout);
  spooler_.AddJob(32, TestJob{});
  ASSERT_TRUE(StartDoc(port, 32));
  const std::string data = PatternedBytes(16 << 20, 32);
  std::future<BOOL> written = WriteAsync(port, data);
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.JobHeld(); }, 60000));

  spooler_.SetStatus(32, JOB_STATUS_DELETING);
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  written.get();
  EXPECT_FALSE(EndDocPort(port));
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  printer.Release();
  ASSERT_TRUE(spooler_.WaitFor([&] { return front.CutEnds() == 1; }, 60000));
  for (const IppFaultRequest& request : printer.Requests()) {
    EXPECT_NE(request.operation, kPrintJob) << "the printer has no whole job";
  }
}

}  // namespace
