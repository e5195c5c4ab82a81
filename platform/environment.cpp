// The process environment: plain reads, and reads that secure-execution mode ignores.
#include "platform/environment.h"

#include <sys/auxv.h>

#include <cstdlib>

std::string GetEnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

const char* GetTrustedEnvironment(const char* name) {
  return secure_getenv(name);
}

bool IsSecureExecution() {
  return getauxval(AT_SECURE) != 0;
}
