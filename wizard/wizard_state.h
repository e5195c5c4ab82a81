// The add-port wizard's shared state that the pages and their checks fill: the port name
// being built and the working settings record of each port kind.
#pragma once

#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

// Longest port name the wizard builds (the name fields take no more).
constexpr int kWizardPortNameLength = 38;

// The port name being built; empty when the wizard starts.
extern char16_t gszPortName[kWizardPortNameLength + 1];
// The working records, zero-filled and owned by the wizard while it runs (null otherwise).
// Only the wizard's thread touches them.
extern LprPort* gpLprPort;
extern IppPort* gpIppPort;
extern RawPort* gpRawPort;
extern SmtpPort* gpSmtpPort;
