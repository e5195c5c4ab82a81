// The records that the monitor's prompts work on when they are opened only to be looked at:
// sample settings of a port that is in no list, nothing stored.
#pragma once

#include <iterator>

#include "core/port.h"
#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

struct SampleRecords {
  IniPort port{};
  IppPort ipp{};
  SmtpPort smtp{};
  LprPort lpr{};
  RawPort raw{};
  char16_t name[16] = u"SAMPLE_1";

  // Settings of every kind as a configuration dialog shows them.
  SampleRecords() {
    port.name = name;
    CopyWide(lpr.hostName, std::size(lpr.hostName), u"192.0.2.10");
    CopyWide(lpr.queueName, std::size(lpr.queueName), u"lp");
    lpr.portNumber = 515;
    CopyWide(raw.hostName, std::size(raw.hostName), u"192.0.2.10");
    raw.portNumber = 9100;
    CopyWide(ipp.url, std::size(ipp.url), u"ipp://printer.example/ipp/print");
    CopyWide(ipp.language, std::size(ipp.language), u"en");
    CopyWide(smtp.serverName, std::size(smtp.serverName), u"mail.example.com");
    CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"alice@example.com");
    CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"printer@example.com");
  }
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
