// Stored text shown on one line of the command's output.
#pragma once

#include <string>

// The UTF-8 of text with every control character and the backslash written as an escape
// (\t, \n, \r, \\; \xNN for the other C0 controls and DEL, \u00NN for the C1 controls),
// so that a stored value can never break a line or a tab-separated field apart, nor send
// the terminal a control sequence.
std::string EscapeForDisplay(const std::u16string& text);
