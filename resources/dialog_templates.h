// The monitor's dialog templates 200-233.
#pragma once

#include "platform/ui/dialog_template.h"

// The template of a dialog id, or null.
const DialogTemplate* FindDialogTemplate(WORD id);
