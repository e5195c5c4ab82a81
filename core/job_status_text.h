// The job's status text in the spooler: why a job waits, for whoever looks at the queue.
#pragma once

#include "core/port.h"

// Puts text into the status of the port's job (SetJobW level 1, pStatus), line breaks and
// tabs as single spaces; null or empty clears it. Nothing happens without a printer handle.
// REQUIRES: SpoolerSection not held.
void SetJobStatusText(IniPort* port, const char16_t* text);
