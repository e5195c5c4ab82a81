// The one clock of the system: a scaled view of the steady clock.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

int64_t RealNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch())
      .count();
}

double ValidScale(double scale) {
  return std::isfinite(scale) && scale >= 1.0 ? scale : 1.0;
}

// The tick count is baseTick + (real time since baseReal) * scale. A scale change moves the
// base to the current tick, so that the count goes on from where it was. The three values
// change together under a sequence counter, so that readers never lock.
class ScaledClock {
 public:
  ScaledClock() {
    int64_t now = RealNanoseconds();
    baseReal_.store(now, std::memory_order_relaxed);
    baseTick_.store(double(now) / 1e6, std::memory_order_relaxed);
    scale_.store(ParseClockScale(std::getenv("HARBRANE_TIME_SCALE")), std::memory_order_relaxed);
  }

  uint64_t ticks() {
    int64_t baseReal;
    double baseTick, scale;
    read(&baseReal, &baseTick, &scale);
    double tick = baseTick + double(RealNanoseconds() - baseReal) / 1e6 * scale;
    uint64_t value = tick > 0 ? uint64_t(tick) : 0;
    // Readers that took the old base just before a change could compute a later value than
    // the new base gives; the highest value handed out is the floor.
    uint64_t last = last_.load(std::memory_order_relaxed);
    while (value > last && !last_.compare_exchange_weak(last, value, std::memory_order_relaxed)) {
    }
    return value > last ? value : last;
  }

  double scale() {
    int64_t baseReal;
    double baseTick, scale;
    read(&baseReal, &baseTick, &scale);
    return scale;
  }

  void setScale(double scale) {
    std::lock_guard<std::mutex> lock(writer_);
    int64_t now = RealNanoseconds();
    double tick = baseTick_.load(std::memory_order_relaxed) +
                  double(now - baseReal_.load(std::memory_order_relaxed)) / 1e6 *
                      scale_.load(std::memory_order_relaxed);
    uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    // The odd count is visible to any reader that sees one of the new values (release).
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    baseReal_.store(now, std::memory_order_release);
    baseTick_.store(tick, std::memory_order_release);
    scale_.store(ValidScale(scale), std::memory_order_release);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

 private:
  void read(int64_t* baseReal, double* baseTick, double* scale) {
    for (;;) {
      uint32_t before = sequence_.load(std::memory_order_acquire);
      *baseReal = baseReal_.load(std::memory_order_acquire);
      *baseTick = baseTick_.load(std::memory_order_acquire);
      *scale = scale_.load(std::memory_order_acquire);
      if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) return;
    }
  }

  std::mutex writer_;
  std::atomic<uint32_t> sequence_{0};
  std::atomic<int64_t> baseReal_{0};
  std::atomic<double> baseTick_{0};
  std::atomic<double> scale_{1};
  std::atomic<uint64_t> last_{0};
};

ScaledClock& Clock() {
  static ScaledClock clock;
  return clock;
}

}  // namespace

double ParseClockScale(const char* text) {
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  double scale = std::strtod(text, &end);
  if (end == text || *end) return 1.0;
  return ValidScale(scale);
}

uint64_t GetTickCount64() {
  return Clock().ticks();
}

DWORD GetTickCount() {
  return DWORD(Clock().ticks());
}

void SetClockScale(double scale) {
  Clock().setScale(scale);
}

double GetClockScale() {
  return Clock().scale();
}

DWORD ScaleWaitToReal(DWORD milliseconds) {
  if (milliseconds == INFINITE) return INFINITE;
  // Rounded up, so that a wait never ends before its clock time has passed.
  double real = std::ceil(double(milliseconds) / GetClockScale());
  return real >= double(INFINITE) ? INFINITE - 1 : DWORD(real);
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // Sleeps until the tick count has advanced by the full amount, whatever the rounding of
  // the scaled time and any scale change on the way.
  uint64_t end = GetTickCount64() + milliseconds;
  for (uint64_t now = GetTickCount64(); now < end; now = GetTickCount64()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ScaleWaitToReal(DWORD(end - now))));
  }
}
