// The add-port wizard's shared state: the port name being built and the working records.
#include "wizard/wizard_state.h"

char16_t gszPortName[kWizardPortNameLength + 1] = {};
LprPort* gpLprPort = nullptr;
IppPort* gpIppPort = nullptr;
RawPort* gpRawPort = nullptr;
SmtpPort* gpSmtpPort = nullptr;
