// Field values of the configuration dialogs that are accepted or refused, shared by the
// dialogs' tests and the tests of harbrane set, so that both take and refuse the same things.
#pragma once

#include <string>

#include "core/port.h"

struct FieldCase {
  DWORD protocol;
  int control;                // the field typed into
  const char16_t* text;       // what is typed (also the option's value)
  const char* option;         // the harbrane set option that gives it
  int enableBox;              // a check box the field needs on first (0: none)
  const char* enableFlag;     // the option that turns it on, or null when `option` does
  const char16_t* refusal;    // message key when refused, null when accepted
  const char16_t* valueName;  // the value stored when accepted
  DWORD stored;               // its number; for a text value (REG_SZ) ignored: it is `text`
  bool textValue;
};

inline constexpr FieldCase kFieldCases[] = {
    // Time-outs in seconds, stored in milliseconds.
    {kProtocolLpr, 324, u"59", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    {kProtocolLpr, 324, u"60", "timeout", 0, nullptr, nullptr, u"Timeout", 60000, false},
    {kProtocolLpr, 324, u"3600", "timeout", 0, nullptr, nullptr, u"Timeout", 3600000, false},
    {kProtocolLpr, 324, u"3601", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    {kProtocolRaw, 324, u"59", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    {kProtocolRaw, 324, u"60", "timeout", 0, nullptr, nullptr, u"Timeout", 60000, false},
    {kProtocolRaw, 324, u"3600", "timeout", 0, nullptr, nullptr, u"Timeout", 3600000, false},
    {kProtocolRaw, 324, u"3601", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    {kProtocolRaw, 324, u"", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    // RAW port numbers: the TCP range, as the wizard takes them.
    {kProtocolRaw, 316, u"0", "port-num", 0, nullptr, u"INVALID_NUMBER", nullptr, 0, false},
    {kProtocolRaw, 316, u"1", "port-num", 0, nullptr, nullptr, u"PortNum", 1, false},
    {kProtocolRaw, 316, u"32769", "port-num", 0, nullptr, nullptr, u"PortNum", 32769, false},
    {kProtocolRaw, 316, u"65535", "port-num", 0, nullptr, nullptr, u"PortNum", 65535, false},
    {kProtocolRaw, 316, u"65536", "port-num", 0, nullptr, u"INVALID_NUMBER", nullptr, 0, false},
    // IPP connection page and Advanced dialog.
    {kProtocolIpp, 324, u"59", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    {kProtocolIpp, 324, u"3600", "timeout", 0, nullptr, nullptr, u"Timeout", 3600000, false},
    {kProtocolIpp, 324, u"3601", "timeout", 0, nullptr, u"INVALID_TIMEOUT", nullptr, 0, false},
    {kProtocolIpp, 318, u"", "url", 0, nullptr, u"INVALID_URI", nullptr, 0, false},
    {kProtocolIpp, 318, u"ftp://printer/ipp", "url", 0, nullptr, u"INVALID_URI", nullptr, 0, false},
    {kProtocolIpp, 318, u"http://printer:8631/ipp/print", "url", 0, nullptr, nullptr, u"URL", 0,
     true},
    {kProtocolIpp, 325, u"1023", "chunk-size", 305, "chunked", u"INVALID_CHUNKSIZE", nullptr, 0,
     false},
    {kProtocolIpp, 325, u"1024", "chunk-size", 305, "chunked", nullptr, u"MaxChunk", 1024, false},
    {kProtocolIpp, 325, u"16384", "chunk-size", 305, "chunked", nullptr, u"MaxChunk", 16384, false},
    {kProtocolIpp, 325, u"16385", "chunk-size", 305, "chunked", u"INVALID_CHUNKSIZE", nullptr, 0,
     false},
    // E-mail addresses page: each address field and its forbidden characters.
    {kProtocolSmtp, 322, u"a@example.com;b@example.com", "to", 0, nullptr, nullptr, u"DestAddr", 0,
     true},
    {kProtocolSmtp, 322, u"a b@example.com", "to", 0, nullptr, u"INVALIDTOADDR", nullptr, 0, false},
    {kProtocolSmtp, 322, u"<a@example.com>", "to", 0, nullptr, u"INVALIDTOADDR", nullptr, 0, false},
    {kProtocolSmtp, 322, u";", "to", 0, nullptr, u"INVALIDTOADDR", nullptr, 0, false},
    {kProtocolSmtp, 320, u"me@example.com", "from", 0, nullptr, nullptr, u"SenderAddr", 0, true},
    {kProtocolSmtp, 320, u"me@example.com;you@example.com", "from", 0, nullptr, u"INVALID_FROMADDR",
     nullptr, 0, false},
    {kProtocolSmtp, 320, u"me(x)@example.com", "from", 0, nullptr, u"INVALID_FROMADDR", nullptr, 0,
     false},
    {kProtocolSmtp, 321, u"mail.example.com", "server", 0, nullptr, nullptr, u"ServerName", 0,
     true},
    {kProtocolSmtp, 321, u"mail example", "server", 0, nullptr, u"INVALID_SERVNAME", nullptr, 0,
     false},
    {kProtocolSmtp, 321, u"mail#1", "server", 0, nullptr, u"INVALID_SERVNAME", nullptr, 0, false},
    // E-mail options page: the size of the parts, in kilobytes.
    {kProtocolSmtp, 323, u"15", "divide-size", 302, nullptr, u"INVALIDDIVIDESIZE", nullptr, 0,
     false},
    {kProtocolSmtp, 323, u"16", "divide-size", 302, nullptr, nullptr, u"DivideSize", 16, false},
    {kProtocolSmtp, 323, u"99999", "divide-size", 302, nullptr, nullptr, u"DivideSize", 99999,
     false},
    {kProtocolSmtp, 323, u"100000", "divide-size", 302, nullptr, u"INVALIDDIVIDESIZE", nullptr, 0,
     false},
};
