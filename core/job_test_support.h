// Test support of the job pipeline: a spooler in memory (printers, jobs, the calls the monitor
// made), the clock run fast for the 15-second waits, and a fixture with ports of every kind.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/job_pipeline.h"
#include "core/port_test_support.h"
#include "core/registry_store.h"
#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/spool_folder.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

struct TestJob {
  DWORD status = JOB_STATUS_SPOOLING;
  DWORD size = 0;
  std::u16string datatype = u"RAW";
  std::u16string user = u"alice";
  std::u16string document = u"report.txt";
};

// Installed while it lives. Every call of the monitor is answered from the maps below and
// counted; a test waits on the counts with WaitFor.
class TestSpooler {
 public:
  TestSpooler() {
    Instance() = this;
    static const SpoolerFunctions functions = {nullptr,     &OpenPrinter, &ClosePrinterCall,
                                               &GetPrinter, &GetJob,      &SetJob};
    SetSpooler(&functions);
  }
  ~TestSpooler() {
    SetSpooler(nullptr);
    Instance() = nullptr;
  }
  TestSpooler(const TestSpooler&) = delete;
  TestSpooler& operator=(const TestSpooler&) = delete;

  void AddPrinter(const std::u16string& name, DWORD attributes = 0) {
    std::lock_guard lock(mutex_);
    printers_[name] = attributes;
  }
  void AddJob(DWORD id, const TestJob& job) {
    std::lock_guard lock(mutex_);
    jobs_[id] = job;
  }
  void SetStatus(DWORD id, DWORD status) {
    std::lock_guard lock(mutex_);
    jobs_[id].status = status;
    changed_.notify_all();
  }
  DWORD Status(DWORD id) {
    std::lock_guard lock(mutex_);
    return jobs_[id].status;
  }
  // The next count level-2 reads of a job fail with ERROR_INVALID_PARAMETER (-1: all).
  void FailJobReads(int count) {
    std::lock_guard lock(mutex_);
    failJobReads_ = count;
  }
  int OpenPrinters() {
    std::lock_guard lock(mutex_);
    return int(open_.size());
  }
  int JobReads() {
    std::lock_guard lock(mutex_);
    return jobReads_;
  }
  std::vector<DWORD> Commands(DWORD id) {
    std::lock_guard lock(mutex_);
    return commands_[id];
  }
  // Waits (at most timeoutMs real ms) until check holds, looking again whenever the spooler
  // was called and at least every 2 ms; true if it held.
  bool WaitFor(const std::function<bool()>& check, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(mutex_);
    for (;;) {
      lock.unlock();
      bool done = check();
      lock.lock();
      if (done) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
  }

 private:
  struct Handle {
    std::u16string printer;
  };

  static TestSpooler*& Instance() {
    static TestSpooler* instance = nullptr;
    return instance;
  }

  static BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
  }

  // Copies info and the texts after it into buffer, the two-call way.
  template <typename Info>
  static BOOL Pack(Info info, std::vector<std::pair<char16_t * Info::*, std::u16string>> texts,
                   BYTE* buffer, DWORD size, DWORD* needed) {
    size_t total = sizeof(Info);
    for (auto& text : texts) total += (text.second.size() + 1) * sizeof(char16_t);
    *needed = DWORD(total);
    if (size < total || !buffer) return Fail(ERROR_INSUFFICIENT_BUFFER);
    size_t offset = sizeof(Info);
    for (auto& text : texts) {
      size_t bytes = (text.second.size() + 1) * sizeof(char16_t);
      std::memcpy(buffer + offset, text.second.c_str(), bytes);
      info.*text.first = reinterpret_cast<char16_t*>(buffer + offset);
      offset += bytes;
    }
    std::memcpy(buffer, &info, sizeof(Info));
    return TRUE;
  }

  static BOOL OpenPrinter(const char16_t* name, HANDLE* printer) {
    TestSpooler* self = Instance();
    std::lock_guard lock(self->mutex_);
    if (!name || !self->printers_.count(name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    auto* handle = new Handle{name};
    self->open_.insert(handle);
    *printer = handle;
    return TRUE;
  }
  static BOOL ClosePrinterCall(HANDLE printer) {
    TestSpooler* self = Instance();
    std::lock_guard lock(self->mutex_);
    auto* handle = static_cast<Handle*>(printer);
    if (!self->open_.erase(handle)) return Fail(ERROR_INVALID_HANDLE);
    delete handle;
    self->changed_.notify_all();
    return TRUE;
  }
  static BOOL GetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
    TestSpooler* self = Instance();
    std::lock_guard lock(self->mutex_);
    auto* handle = static_cast<Handle*>(printer);
    if (!self->open_.count(handle)) return Fail(ERROR_INVALID_HANDLE);
    if (level != 5) return Fail(ERROR_INVALID_LEVEL);
    PRINTER_INFO_5W info = {};
    info.Attributes = self->printers_[handle->printer];
    return Pack(info, {{&PRINTER_INFO_5W::pPrinterName, handle->printer}}, buffer, size, needed);
  }
  static BOOL GetJob(HANDLE printer, DWORD id, DWORD level, BYTE* buffer, DWORD size,
                     DWORD* needed) {
    TestSpooler* self = Instance();
    std::lock_guard lock(self->mutex_);
    self->changed_.notify_all();
    if (!self->open_.count(static_cast<Handle*>(printer))) return Fail(ERROR_INVALID_HANDLE);
    if (level == 2) {
      ++self->jobReads_;
      if (self->failJobReads_ != 0) {
        if (self->failJobReads_ > 0) --self->failJobReads_;
        return Fail(ERROR_INVALID_PARAMETER);
      }
    }
    auto found = self->jobs_.find(id);
    if (found == self->jobs_.end()) return Fail(ERROR_INVALID_PARAMETER);
    const TestJob& job = found->second;
    if (level == 1) {
      JOB_INFO_1W info = {};
      info.JobId = id;
      info.Status = job.status;
      return Pack(info,
                  {{&JOB_INFO_1W::pUserName, job.user},
                   {&JOB_INFO_1W::pDocument, job.document},
                   {&JOB_INFO_1W::pDatatype, job.datatype}},
                  buffer, size, needed);
    }
    if (level != 2) return Fail(ERROR_INVALID_LEVEL);
    JOB_INFO_2W info = {};
    info.JobId = id;
    info.Status = job.status;
    info.Size = job.size;
    return Pack(info,
                {{&JOB_INFO_2W::pUserName, job.user},
                 {&JOB_INFO_2W::pDocument, job.document},
                 {&JOB_INFO_2W::pDatatype, job.datatype}},
                buffer, size, needed);
  }
  static BOOL SetJob(HANDLE printer, DWORD id, DWORD level, BYTE*, DWORD command) {
    TestSpooler* self = Instance();
    std::lock_guard lock(self->mutex_);
    if (!self->open_.count(static_cast<Handle*>(printer))) return Fail(ERROR_INVALID_HANDLE);
    // A status text (level 1) is no job command.
    if (level == 1) return TRUE;
    self->commands_[id].push_back(command);
    if (command == JOB_CONTROL_CANCEL) self->jobs_[id].status |= JOB_STATUS_DELETING;
    if (command == JOB_CONTROL_SENT_TO_PRINTER) self->jobs_[id].status |= JOB_STATUS_PRINTED;
    self->changed_.notify_all();
    return TRUE;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::u16string, DWORD> printers_;
  std::map<DWORD, TestJob> jobs_;
  std::set<Handle*> open_;
  std::map<DWORD, std::vector<DWORD>> commands_;
  int jobReads_ = 0;
  int failJobReads_ = 0;
};

// Runs the clock faster for a scope.
class FastClock {
 public:
  explicit FastClock(double scale) : previous_(GetClockScale()) { SetClockScale(scale); }
  ~FastClock() { SetClockScale(previous_); }
  FastClock(const FastClock&) = delete;
  FastClock& operator=(const FastClock&) = delete;

 private:
  double previous_;
};

inline constexpr char16_t kPrinter[] = u"Printer 1";

inline bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pipeline's surroundings: a port list, a registry, a spooler of our own and a spool
// folder under a fresh temporary directory.
class JobPipeline : public PortListTest {
 protected:
  JobPipeline() {
    if (const char* tmp = std::getenv("TMPDIR")) savedTmp_ = tmp;
    setenv("TMPDIR", tmp_.path().c_str(), 1);
    spooler_.AddPrinter(kPrinter);
  }
  ~JobPipeline() override {
    if (savedTmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    }
  }

  // A port of the kind, stored as the wizard stores it, with the given values set on top.
  IniPort* AddPort(const std::u16string& name, DWORD protocol,
                   std::initializer_list<std::pair<const char16_t*, DWORD>> values = {},
                   WORD portNumber = kRawDefaultPort) {
    RawPort raw = {};
    CopyWide(raw.hostName, 65, u"127.0.0.1");
    raw.portNumber = portNumber;
    LprPort lpr = {};
    CopyWide(lpr.hostName, 65, u"127.0.0.1");
    CopyWide(lpr.queueName, 33, u"lp");
    IppPort ipp = {};
    // Nothing listens on port 1: whatever the IPP kind tries is refused at once.
    CopyWide(ipp.url, 257, u"ipp://127.0.0.1:1/ipp/print");
    SmtpPort smtp = {};
    CopyWide(smtp.serverName, 33, u"127.0.0.1");
    const void* settings = protocol == kProtocolRaw   ? static_cast<const void*>(&raw)
                           : protocol == kProtocolLpr ? static_cast<const void*>(&lpr)
                           : protocol == kProtocolIpp ? static_cast<const void*>(&ipp)
                                                      : static_cast<const void*>(&smtp);
    IniPort* port;
    {
      SplSemLock lock;
      port = CreatePortEntry(settings, name.c_str(), protocol);
      EXPECT_TRUE(port);
      EXPECT_TRUE(CreateRegPortInfo(settings, name.c_str(), protocol));
    }
    std::u16string key = PortKeyPath(name);
    for (auto [valueName, value] : values) {
      EXPECT_TRUE(WriteRegistry(key.c_str(), valueName, &value, sizeof(value), REG_DWORD));
    }
    return port;
  }

  std::string SpoolFolder() {
    char16_t folder[kSpoolPathLength];
    EXPECT_TRUE(GetSpoolDir(folder, kSpoolPathLength));
    return NativePathFromWide(folder);
  }
  std::string SpoolPath(DWORD jobId) {
    char number[8];
    std::snprintf(number, sizeof(number), "%03u", jobId % 1000);
    return SpoolFolder() + "/~ZUL" + number + ".PRN";
  }

  // The status bits, read as the other threads of the job change them: under the lock.
  static DWORD StatusOf(IniPort* port) {
    SplSemLock lock;
    return port->status;
  }

  // Hands bytes [from, to) of the data to WritePort in blocks of 16384 as the spooler does;
  // false at the first call that fails.
  static bool WriteBlocks(IniPort* port, const std::string& data, size_t from, size_t to) {
    for (size_t at = from; at < to; at += 16384) {
      DWORD length = DWORD(std::min<size_t>(16384, to - at));
      DWORD written = 0;
      if (!WritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())) + at, length,
                     &written))
        return false;
    }
    return true;
  }

  bool StartDoc(IniPort* port, DWORD jobId) {
    std::u16string printer = kPrinter;
    return StartDocPort(port, printer.data(), jobId, 1, nullptr);
  }

  TempDir tmp_;
  std::string savedTmp_;
  TestSpooler spooler_;
};
