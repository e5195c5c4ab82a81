// Dialog templates: the windows and controls of each dialog, before a layout table places them.
#pragma once

#include <cstddef>

#include "platform/ui/styles.h"

struct ControlTemplate {
  WORD id;                    // control id (0xFFFF for static texts that are never addressed)
  const char16_t* className;  // one of the kClass* names of platform/ui/styles.h
  const char16_t* text;       // initial text, or null
  DWORD style;                // WS_CHILD | WS_VISIBLE | class styles
  DWORD exStyle;
  int x, y, width, height;  // pixels in the dialog's client area
};

struct DialogTemplate {
  WORD id;
  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_* for dialogs; WS_CHILD | DS_CONTROL for pages.
  DWORD style;
  DWORD exStyle;
  const char16_t* caption;
  int x, y, width, height;  // pixels
  const ControlTemplate* controls;
  size_t controlCount;
};
