// Dialogs made from the monitor's own templates, by template id.
#pragma once

#include "platform/ui/ui_window.h"
#include "resources/dialog_templates.h"

// The monitor's module handle in calls that name a resource. The templates are compiled
// into the library, so the handle only keeps the calls' shape and may be null.
inline HINSTANCE hInst = nullptr;

// Runs the dialog of the template id modally; -1 when there is no such template or the
// dialog could not be made.
inline INT_PTR DialogBoxParamW(HINSTANCE, int templateId, HWND owner, DLGPROC proc,
                               LPARAM parameter) {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(WORD(templateId));
  if (!dialogTemplate) return -1;
  return DialogBoxIndirectParamW(dialogTemplate, owner, proc, parameter);
}

// Makes the modeless dialog (or page, for a WS_CHILD template) of the template id; null when
// there is no such template or it could not be made.
inline HWND CreateDialogParamW(HINSTANCE, int templateId, HWND parent, DLGPROC proc,
                               LPARAM parameter) {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(WORD(templateId));
  if (!dialogTemplate) return nullptr;
  return CreateDialogIndirectParamW(dialogTemplate, parent, proc, parameter);
}
