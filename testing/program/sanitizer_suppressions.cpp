// What ThreadSanitizer does not report in the tests: lock orders inside libdbus, which
// avahi's client library uses and which takes its connection's locks in one order while
// connecting and in another while disconnecting, always on one thread of ours at a time.
extern "C" const char* __tsan_default_suppressions() {
  return "deadlock:libdbus-1.so\n";
}
