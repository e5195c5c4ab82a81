// The add-port wizard walked to one of its pages with sample settings, for its picture.
#pragma once

#include "platform/ui/ui_window.h"

// The page a screenshot name shows: "wizard-N" (N the page, 0 to 13), or the template of the
// frame (200: page 0) or of a page (207: the LPR address page); -1 for any other name.
int WizardPageOfName(const char* name);

// Walks the shown wizard frame from page 0 to the page through its buttons and fields, as a
// person would, with sample addresses that need no network (the IPP summary follows a check
// of a closed loopback port, accepted anyway). False when a step did not come through.
bool WalkWizardToPage(HWND frame, int page);
