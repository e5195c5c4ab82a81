// Bitmaps and icons of the resources, painted by the program at first use.
#pragma once

#include "platform/ui/image.h"
#include "platform/win_types.h"

// Bitmaps.
constexpr WORD IDB_WIZARD = 100;         // picture panel of the add-port wizard, 150 x 262
constexpr WORD IDB_ADDRESS_FRAME = 102;  // frame behind the four octet boxes, 172 x 23
constexpr WORD IDB_ABOUT = 103;          // About box panel, 540 x 150, dark under the texts

// Icons, 32 x 32 unless said otherwise.
constexpr WORD IDI_EARTH_FIRST = 107;  // URL-check animation: frames 107 to 116
constexpr int kEarthFrames = 10;
constexpr WORD IDI_MAIL_DEVICE = 117;  // 16 x 16: row icon of the mail-address browse
constexpr WORD IDI_PROMPT_ERROR = 32513;
constexpr WORD IDI_PROMPT_QUESTION = 32514;
constexpr WORD IDI_PROMPT_WARNING = 32515;
constexpr WORD IDI_PROMPT_INFORMATION = 32516;

// The image of an id, or null. The pixels live as long as the process; safe from any thread.
const ImageData* FindBitmap(WORD id);
const ImageData* FindIcon(WORD id);

// Installs these images as the windowing model's table (SetUiImageTable), from which a view
// paints the images that windows, display lists and image lists name by id. Done at the
// monitor's start, and by a program or test that opens the monitor's dialogs without it.
void InstallUiImages();
