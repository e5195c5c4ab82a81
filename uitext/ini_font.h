// Fonts described in the dialog file: the character-set and weight names and CreateFontIni.
#pragma once

#include "platform/ui/ui_gdi.h"

// One name of a font description and the number it stands for.
struct FontName {
  const char16_t* name;
  LONG value;
};

// Character-set names and weight names, compared case-sensitively; each table ends with a
// row whose name is null.
extern const FontName FontCharset[];
extern const FontName FontWeight[];

// Creates the font described by `key` in section "FONT" of the INI file at iniPath
// ("face,height,charset[,weight]"), or null when the description is empty or lacks a field.
// An unknown character set gives DEFAULT (1), an unknown or missing weight 0. The caller
// deletes the font. The window is not used.
HFONT CreateFontIni(HWND window, const char16_t* key, const char16_t* iniPath);
