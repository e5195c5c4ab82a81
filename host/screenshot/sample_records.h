// The records that the monitor's prompts work on when they are opened only to be looked at:
// sample settings of a port that is in no list, nothing stored.
#pragma once

#include <iterator>

#include "core/port.h"
#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"

struct SampleRecords {
  IniPort port{};
  IppPort ipp{};
  SmtpPort smtp{};
  char16_t name[16] = u"SAMPLE_1";

  SampleRecords() { port.name = name; }
  IniPort* Ipp() {
    port.protocol = kProtocolIpp;
    port.settings = &ipp;
    return &port;
  }
  IniPort* Mail() {
    port.protocol = kProtocolSmtp;
    port.settings = &smtp;
    CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"alice@example.com");
    CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"printer@example.com");
    CopyWide(smtp.subject, std::size(smtp.subject), u"Quarterly report");
    return &port;
  }
  // The retry prompt's port, with the retry message to show.
  IniPort* Retry(DWORD message) {
    port.retryMessage = message;
    port.retryOpen = 1;
    return &port;
  }
};
