// Reading a password for a command: asked for on the terminal without echo, or read from
// standard input when that is no terminal. Never from the command line, where other users
// of the machine could read it.
#pragma once

#include <string>

// The password of one line (without its line end). On a terminal, prompt goes to standard
// error and what is typed is not echoed. False when nothing could be read.
bool ReadPassword(const std::string& prompt, std::string* password);
