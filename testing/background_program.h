// A program of the build running beside a test: its standard output and error go to files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class BackgroundProgram {
 public:
  // Starts program with the arguments and the extra environment entries ("NAME=value").
  // Standard output goes to outputs + ".out"; standard error to outputs + ".err", or to
  // stderrFd when given; standard input is stdinFd when given, else /dev/null.
  BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::string& outputs,
                    int stderrFd = -1, int stdinFd = -1);
  // Kills the program if it still runs.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0 || status_ >= 0; }
  pid_t pid() const { return pid_; }
  bool running();
  // The exit status (128 + signal for a program a signal ended) once it has ended within
  // timeoutMs of real time, else -1.
  int Wait(int timeoutMs = 60000);
  // Sends the signal while the program runs.
  void Signal(int signalNumber);
  void Kill();
  std::string err() const;

 private:
  std::string errPath_;
  pid_t pid_ = -1;
  int status_ = -1;
};
