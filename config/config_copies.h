// The copies a configuration dialog (or a change from the command line) edits: the port's
// record, its kind's settings record and its name, read from the registry, and writing them
// back.
#pragma once

#include <memory>
#include <string>

#include "core/port.h"
#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

struct PortCopies {
  IniPort port{};  // port.settings points at the record of the port's kind below
  LprPort lpr{};
  IppPort ipp{};
  RawPort raw{};
  SmtpPort smtp{};
  std::u16string name;

  PortCopies() = default;
  PortCopies(const PortCopies&) = delete;
  PortCopies& operator=(const PortCopies&) = delete;
  // The e-mail password is plain while the copies live; it is wiped with them.
  ~PortCopies();
};

// The copies of the stored port, or null when it has no key (deleted meanwhile) or its kind
// is unknown. The e-mail password is decoded, the IPP one is plain already.
std::unique_ptr<PortCopies> LoadPortCopies(const char16_t* name);

// What StorePortConfig answers.
enum class StoreResult {
  kStored,
  kPortGone,  // the port's key is gone: nothing was written, no key was made
  kFailed,    // the registry refused a write: nothing was written
};

// Writes the values the configuration dialog of the port's kind edits, in the dialog's order,
// as one transaction under the existing key of the port (never creating it): LPR "Timeout";
// RAW "Timeout", "PortNum"; IPP and e-mail as SaveIppPortInfo and SaveSmtpPortInfo write them.
StoreResult StorePortConfig(const PortCopies& copies);
