// Reading a password from the terminal without echo, or from standard input.
#include "host/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// One line from the file descriptor, byte by byte so that nothing after it is taken.
bool ReadLine(int fd, std::string* line) {
  line->clear();
  for (;;) {
    char c;
    ssize_t got = read(fd, &c, 1);
    if (got < 0) return false;
    if (got == 0) return !line->empty();
    if (c == '\n') break;
    line->push_back(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

bool ReadPassword(const std::string& prompt, std::string* password) {
  if (!isatty(STDIN_FILENO)) return ReadLine(STDIN_FILENO, password);
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios quiet = saved;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  quiet.c_lflag |= ECHONL;
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return false;
  bool read = ReadLine(STDIN_FILENO, password);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return read;
}
