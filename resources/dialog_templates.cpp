// The monitor's dialog templates 200-233: the add-port wizard and its pages, the prompts shown
// while printing, the configuration dialogs, the About box and the discovery dialogs.
#include "resources/dialog_templates.h"

#include "resources/images.h"

// Geometry is in pixels. A top-level dialog's size is that of the whole window measured with a
// caption of 19 pixels, as in the layout tables; a page's size is its client area. The layout
// tables place every control again at run time, so these numbers only have to look right on
// their own; where a table gives numbers, the template uses the same ones.
//
// The texts are the English defaults; the dialog file replaces them at run time. An icon or
// picture static names its image as "#<id>" (FindIcon or FindBitmap of resources/images.h).
// Template order is tab order and z-order, the first control on top: a check box or radio
// button that titles a group frame comes before the frame.

namespace {

// Top-level dialogs open centred on their owner, or on the screen when they have none.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

// Wizard pages sit at (160, 4) in the frame; configuration pages at (12, 38) in their dialog.
constexpr int kWizardPageWidth = 370;
constexpr int kWizardPageHeight = 262;
constexpr int kTabPageWidth = 380;
constexpr int kTabPageHeight = 254;

// One constructor per kind of control, so that every template below reads as a list.
constexpr ControlTemplate Text(WORD id, const char16_t* text, int x, int y, int w, int h,
                               DWORD style = 0) {
  return {id, kClassStatic, text, kShown | SS_LEFT | style, 0, x, y, w, h};
}
constexpr ControlTemplate HiddenText(WORD id, const char16_t* text, int x, int y, int w, int h) {
  return {id, kClassStatic, text, WS_CHILD | SS_LEFT, 0, x, y, w, h};
}
constexpr ControlTemplate Icon(WORD id, const char16_t* image, int x, int y,
                               DWORD shown = WS_VISIBLE) {
  return {id, kClassStatic, image, WS_CHILD | shown | SS_ICON, 0, x, y, 32, 32};
}
constexpr ControlTemplate Picture(WORD id, const char16_t* image, int x, int y, int w, int h) {
  return {id, kClassStatic, image, kShown | SS_BITMAP, 0, x, y, w, h};
}
constexpr ControlTemplate Line(WORD id, int x, int y, int w) {
  return {id, kClassStatic, nullptr, kShown | SS_ETCHEDHORZ, 0, x, y, w, 2};
}
constexpr ControlTemplate Group(WORD id, const char16_t* text, int x, int y, int w, int h) {
  return {id, kClassButton, text, kShown | BS_GROUPBOX, 0, x, y, w, h};
}
constexpr ControlTemplate Push(WORD id, const char16_t* text, int x, int y, DWORD style = 0,
                               int w = 88, int h = 21) {
  return {id, kClassButton, text, kShown | WS_TABSTOP | BS_PUSHBUTTON | style, 0, x, y, w, h};
}
constexpr ControlTemplate DefPush(WORD id, const char16_t* text, int x, int y, DWORD style = 0,
                                  int w = 88, int h = 21) {
  return {id, kClassButton, text, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON | style, 0, x, y, w, h};
}
constexpr ControlTemplate Check(WORD id, const char16_t* text, int x, int y, int w, int h,
                                DWORD style = 0) {
  return {id, kClassButton, text, kShown | WS_TABSTOP | BS_AUTOCHECKBOX | style, 0, x, y, w, h};
}
// A radio button; the first of a group carries WS_GROUP.
constexpr ControlTemplate Radio(WORD id, const char16_t* text, int x, int y, int w, int h,
                                bool first = false) {
  DWORD style = kShown | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0);
  return {id, kClassButton, text, style, 0, x, y, w, h};
}
constexpr ControlTemplate Edit(WORD id, int x, int y, int w, DWORD style = 0, int h = 21) {
  DWORD all = kShown | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL | style;
  return {id, kClassEdit, nullptr, all, WS_EX_CLIENTEDGE, x, y, w, h};
}
constexpr ControlTemplate TextArea(WORD id, int x, int y, int w, int h) {
  DWORD style = kShown | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_LEFT | ES_MULTILINE |
                ES_AUTOVSCROLL | ES_WANTRETURN;
  return {id, kClassEdit, nullptr, style, WS_EX_CLIENTEDGE, x, y, w, h};
}
// The octet boxes of an address: digits only, no frame of their own.
constexpr ControlTemplate Octet(WORD id, int x, DWORD style = 0) {
  DWORD all = kShown | WS_TABSTOP | ES_NUMBER | ES_CENTER | style;
  return {id, kClassEdit, nullptr, all, 0, x, 57, 35, 17};
}
constexpr ControlTemplate Combo(WORD id, DWORD kind, int x, int y, int w, int h = 21,
                                DWORD style = 0) {
  DWORD all = kShown | WS_TABSTOP | WS_VSCROLL | kind | style;
  return {id, kClassComboBox, nullptr, all, 0, x, y, w, h};
}
constexpr ControlTemplate ListView(WORD id, DWORD styles, int x, int y, int w, int h) {
  DWORD all = kShown | WS_TABSTOP | WS_BORDER | LVS_REPORT | styles;
  return {id, kClassListView, nullptr, all, WS_EX_CLIENTEDGE, x, y, w, h};
}
constexpr ControlTemplate SortedList(WORD id, int x, int y, int w, int h) {
  DWORD all = kShown | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY;
  return {id, kClassListBox, nullptr, all, WS_EX_CLIENTEDGE, x, y, w, h};
}
constexpr ControlTemplate Tabs(WORD id, int x, int y, int w, int h) {
  return {id, kClassTabControl, nullptr, kShown | WS_TABSTOP | WS_CLIPSIBLINGS, 0, x, y, w, h};
}
constexpr ControlTemplate Spin(WORD id, int x, int y, int h = 21) {
  DWORD style = kShown | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
  return {id, kClassUpDown, nullptr, style, 0, x, y, 16, h};
}

template <size_t N>
constexpr DialogTemplate Dialog(WORD id, DWORD style, const char16_t* caption, int w, int h,
                                const ControlTemplate (&controls)[N]) {
  return {id, style, 0, caption, 0, 0, w, h, controls, N};
}

// The prompts' icons.
constexpr char16_t kWarningIcon[] = u"#32515";
constexpr char16_t kQuestionIcon[] = u"#32514";
static_assert(IDI_PROMPT_WARNING == 32515 && IDI_PROMPT_QUESTION == 32514);

// 200: add-port wizard frame (pages are created into it at (160, 4))
constexpr ControlTemplate kWizardFrame[] = {
    Picture(234, u"#100", 4, 4, 150, 262), Line(236, 4, 272, 528),
    Push(278, u"< Back", 250, 283),        DefPush(279, u"Next >", 340, 283),
    Push(2, u"Cancel", 440, 283),
};

// 201: print-server search
constexpr ControlTemplate kSearch[] = {
    Text(234,
         u"Select the print server on which to add the port.\r\nTo find a print server beyond a "
         u"router, register its broadcast address with Settings and press Search Again.",
         12, 11, 379, 72),
    ListView(333, LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, 12, 87, 379, 137),
    Text(249, u"Port Name Based on : ", 12, 238, 265, 20),
    Combo(330, CBS_DROPDOWNLIST, 270, 238, 120, 20),
    Push(280, u"Settings...", 12, 265),
    Push(281, u"Search Again", 109, 265),
    DefPush(1, u"OK", 206, 265, WS_DISABLED),
    Push(2, u"Cancel", 303, 265),
};

// 202: broadcast address settings (the four octet boxes lie on the frame bitmap, so they come
// first: the first control is the top of the z-order)
constexpr ControlTemplate kBroadcast[] = {
    Text(234, u"Register the broadcast addresses used to search for print servers on the network.",
         12, 8, 268, 38),
    Octet(307, 21, WS_GROUP),
    Octet(308, 61),
    Octet(309, 102),
    Octet(310, 142),
    Picture(235, u"#102", 12, 51, 172, 26),
    DefPush(282, u"Add", 191, 53, WS_GROUP),
    SortedList(334, 12, 84, 172, 107),
    Push(283, u"Delete", 191, 84),
    Line(236, 4, 235, 283),
    Push(1, u"OK", 93, 246),
    Push(2, u"Cancel", 191, 246),
};

// 203: user-name and password prompt of IPP ports
constexpr ControlTemplate kPassword[] = {
    Icon(237, kQuestionIcon, 12, 15),
    Text(234, u"The printer requires a user name and password. Enter them to continue printing.",
         56, 23, 305, 32),
    Text(238, u"User name:", 61, 60, 119, 15),
    Edit(311, 180, 57, 184),
    Text(239, u"Password:", 61, 89, 119, 15),
    Edit(312, 180, 86, 184, ES_PASSWORD),
    DefPush(1, u"OK", 180, 122, WS_GROUP),
    Push(2, u"Cancel", 277, 122),
};

// 204: retry prompt
constexpr ControlTemplate kRetry[] = {
    Icon(240, kWarningIcon, 12, 11),
    Text(234, u"The printer does not respond.", 65, 15, 508, 46),
    DefPush(284, u"Retry", 207, 63),
    Push(2, u"Cancel", 306, 63),
};

// 205: bidirectional-support warning (242 keeps the port name, never shown)
constexpr ControlTemplate kBidi[] = {
    Icon(241, kWarningIcon, 12, 11),
    Text(234,
         u"Printing may fail while bidirectional support is enabled for this printer.\r\nTo avoid "
         u"this, turn off bidirectional support in the printer's properties.\r\n\r\nDo you want "
         u"to continue printing?",
         65, 14, 471, 77),
    Check(298, u"Do not show this message again", 65, 92, 270, 18),
    DefPush(6, u"Yes", 179, 124, 0, 91),
    Push(7, u"No", 280, 124, 0, 91),
    HiddenText(242, nullptr, 12, 150, 88, 21),
};

// 206: wizard page 0, protocol choice
constexpr ControlTemplate kProtocolPage[] = {
    Text(234, u"Select the protocol that the printer or print server uses.", 0, 0, 360, 60),
    Radio(292, u"RAW (TCP port 9100)", 20, 72, 320, 20, true),
    Radio(290, u"LPR (line printer daemon)", 20, 100, 320, 20),
    Radio(291, u"IPP (Internet Printing Protocol)", 20, 128, 320, 20),
    Radio(293, u"E-mail (SMTP)", 20, 156, 320, 20),
};

// 207: wizard pages 2 and 4, LPR or RAW printer address (queue and TCP port share a place;
// each page hides the pair it does not use)
constexpr ControlTemplate kAddressPage[] = {
    Text(234,
         u"Enter the printer's host name or IP address, or press Search to find print servers "
         u"on the network.",
         0, 0, 360, 60),
    Text(243, u"Printer name or IP address:", 0, 72, 360, 15),
    Edit(313, 0, 89, 250),
    Push(281, u"Search...", 262, 89),
    Text(240, u"Queue name:", 0, 124, 250, 15),
    Combo(329, CBS_DROPDOWN, 0, 141, 160, 21, CBS_AUTOHSCROLL),
    Text(242, u"TCP port number:", 0, 124, 250, 15),
    Edit(316, 0, 141, 80, ES_NUMBER),
};

// 208: spare wizard page; no entry of the page table uses it
constexpr ControlTemplate kSparePage[] = {
    Text(234, nullptr, 0, 0, 360, 60),
};

// 209: wizard page 1, port name
constexpr ControlTemplate kPortNamePage[] = {
    Text(234, u"Enter a name for the new port. The proposed name can be changed.", 0, 0, 360, 60),
    Text(238, u"Port name:", 0, 72, 360, 15),
    Edit(314, 0, 89, 250),
};

// 210: wizard page 3, LPR summary
constexpr ControlTemplate kLprFinishPage[] = {
    Text(234, u"The port will be added with the following settings. Press Finish to add it.", 0, 0,
         360, 60),
    Text(243, u"Printer address:", 0, 72, 120, 15),
    Edit(313, 124, 69, 236, ES_READONLY),
    Text(240, u"Queue name:", 0, 102, 120, 15),
    Edit(315, 124, 99, 236, ES_READONLY),
    Text(238, u"Port name:", 0, 132, 120, 15),
    Edit(314, 124, 129, 236, ES_READONLY),
};

// 211: wizard page 5, RAW summary
constexpr ControlTemplate kRawFinishPage[] = {
    Text(234, u"The port will be added with the following settings. Press Finish to add it.", 0, 0,
         360, 60),
    Text(243, u"Printer address:", 0, 72, 120, 15),
    Edit(313, 124, 69, 236, ES_READONLY),
    Text(242, u"TCP port number:", 0, 102, 120, 15),
    Edit(316, 124, 99, 236, ES_READONLY),
    Text(238, u"Port name:", 0, 132, 120, 15),
    Edit(314, 124, 129, 236, ES_READONLY),
};

// 212: wizard page 6, IPP connection kind
constexpr ControlTemplate kIppSelectPage[] = {
    Text(234, u"Select how this computer connects to the network of the printer.", 0, 0, 360, 60),
    Radio(294, u"Dial-up connection (modem)", 20, 72, 320, 20, true),
    Radio(295, u"Local area network (LAN)", 20, 100, 320, 20),
};

// 213: wizard page 7, IPP proxy (the "on" radio titles the group frame)
constexpr ControlTemplate kProxyPage[] = {
    Text(234, nullptr, 0, 0, 360, 48),
    Radio(296, u"Do not use a proxy server", 10, 58, 340, 17, true),
    Radio(297, u"Use a proxy server", 10, 88, 160, 17),
    Group(272, nullptr, 0, 94, 360, 96),
    Text(244, u"Address:", 16, 120, 110, 15),
    Edit(317, 130, 117, 214, WS_GROUP),
    Text(242, u"Port number:", 16, 152, 110, 15),
    Edit(316, 130, 149, 80, ES_NUMBER),
};

// 214: wizard page 8, printer URL and its check (icon and state text show while checking)
constexpr ControlTemplate kPrinterUrlPage[] = {
    Text(234,
         u"Enter the printer's URL (ipp:// or http://). The printer is contacted when you "
         u"press Next.",
         0, 0, 360, 60),
    Text(245, u"Printer URL:", 0, 72, 360, 15),
    Edit(318, 0, 89, 360),
    Icon(246, u"#107", 0, 130, 0),
    HiddenText(247, u"Contacting the printer. Please wait...", 40, 138, 320, 15),
};

// 215: wizard page 9, IPP summary (248 labels the printer model found by the check)
constexpr ControlTemplate kIppFinishPage[] = {
    Text(234, u"The port will be added with the following settings. Press Finish to add it.", 0, 0,
         360, 60),
    Text(245, u"Printer URL:", 0, 72, 120, 15),
    Edit(318, 124, 69, 236, ES_READONLY),
    Text(248, u"Printer model:", 0, 102, 120, 15),
    Edit(319, 124, 99, 236, ES_READONLY),
    Text(238, u"Port name:", 0, 132, 120, 15),
    Edit(314, 124, 129, 236, ES_READONLY),
};

// 216: wizard page 10, e-mail introduction
constexpr ControlTemplate kSmtpWelcomePage[] = {
    Text(250, u"This wizard adds a port that sends print jobs to a printer by e-mail.", 0, 0, 360,
         45),
    Text(251,
         u"The printer must receive print jobs by e-mail, and this computer must reach an SMTP "
         u"server.",
         0, 55, 360, 45),
    Text(252,
         u"You need the sender's e-mail address, the SMTP server's name and the printer's e-mail "
         u"address.",
         0, 110, 360, 45),
    Text(253, u"Press Next to continue.", 0, 165, 360, 45),
};

// 217: wizard page 11, e-mail sender and SMTP server
constexpr ControlTemplate kSmtpAccountPage[] = {
    Text(238, u"Sender name:", 0, 0, 360, 15),
    Edit(314, 0, 17, 360),
    Text(254, u"Sender e-mail address:", 0, 50, 360, 15),
    Edit(320, 0, 67, 360),
    Text(255, u"SMTP server:", 0, 100, 360, 15),
    Edit(321, 0, 117, 262),
    Push(285, u"Test", 272, 117),
    Push(286, u"Help", 272, 236),
};

// 218: wizard page 12, printer e-mail address and port name
constexpr ControlTemplate kSmtpToPage[] = {
    Text(256, u"Printer e-mail address:", 0, 0, 360, 15),
    Edit(322, 0, 17, 262),
    Push(281, u"Search...", 272, 17),
    Text(238, u"Port name:", 0, 50, 360, 15),
    Edit(314, 0, 67, 262),
    Check(299, u"Show the cover page before each job", 0, 104, 360, 20),
    Check(300, u"Request a print confirmation", 0, 128, 360, 20),
    Push(286, u"Help", 272, 236),
};

// 219: wizard page 13, e-mail authentication and splitting (check boxes title the groups)
constexpr ControlTemplate kSmtpOptionPage[] = {
    Check(301, u"Use SMTP authentication", 8, 0, 180, 17),
    Group(273, nullptr, 0, 6, 360, 88),
    Text(257, u"User ID:", 16, 32, 110, 15),
    Edit(311, 130, 29, 214),
    Text(239, u"Password:", 16, 62, 110, 15),
    Edit(312, 130, 59, 214, ES_PASSWORD),
    Check(302, u"Split large jobs into several mails", 8, 100, 220, 24),
    Group(274, nullptr, 0, 110, 360, 64),
    Edit(323, 16, 138, 70, ES_NUMBER),
    Text(258, u"KB", 92, 141, 100, 15),
    Push(286, u"Help", 272, 236),
};

// 220: LPR port configuration
constexpr ControlTemplate kLprConfig[] = {
    Text(259, u"Time-out (seconds):", 12, 17, 130, 15),
    Edit(324, 146, 14, 60, ES_NUMBER),
    Spin(337, 206, 14),
    DefPush(1, u"OK", 124, 60, WS_GROUP),
    Push(2, u"Cancel", 220, 60),
    Push(287, u"Version...", 12, 60),
};

// 221: RAW port configuration
constexpr ControlTemplate kRawConfig[] = {
    Text(259, u"Time-out (seconds):", 12, 17, 130, 15),
    Edit(324, 146, 14, 60, ES_NUMBER),
    Spin(337, 206, 14),
    Text(242, u"TCP port number:", 12, 47, 130, 15),
    Edit(316, 146, 44, 76, ES_NUMBER),
    DefPush(1, u"OK", 124, 90, WS_GROUP),
    Push(2, u"Cancel", 220, 90),
    Push(287, u"Version...", 12, 90),
};

// 222: IPP port configuration (tab pages 223 and 224)
constexpr ControlTemplate kIppConfig[] = {
    Tabs(338, 6, 8, 392, 290),
    DefPush(1, u"OK", 122, 308),
    Push(2, u"Cancel", 216, 308),
    Push(288, u"Apply", 310, 308, WS_DISABLED),
};

// 223: IPP configuration page 1, connection (the check box titles the proxy group)
constexpr ControlTemplate kIppPage1[] = {
    Text(245, u"URL:", 0, 3, 100, 15),
    Edit(318, 104, 0, 272),
    Text(259, u"Time-out:", 0, 35, 100, 15),
    Edit(324, 104, 32, 60, ES_NUMBER),
    Spin(337, 164, 32),
    Text(261, u"seconds", 186, 35, 80, 15),
    Check(303, u"Use a proxy server", 8, 66, 160, 15),
    Group(272, nullptr, 0, 72, 376, 86),
    Text(244, u"Address:", 12, 98, 100, 15),
    Edit(317, 116, 95, 248),
    Text(242, u"Port number:", 12, 128, 100, 15),
    Edit(316, 116, 125, 80, ES_NUMBER),
    Push(287, u"Version...", 0, 228),
    Push(289, u"Advanced...", 288, 228),
};

// 224: IPP configuration page 2, user authentication
constexpr ControlTemplate kIppPage2[] = {
    Check(304, u"Use Basic authentication", 8, 0, 200, 15),
    Group(275, nullptr, 0, 6, 376, 90),
    Text(257, u"User name:", 12, 32, 100, 15),
    Edit(311, 116, 29, 248),
    Text(239, u"Password:", 12, 62, 100, 15),
    Edit(312, 116, 59, 248, ES_PASSWORD),
    HiddenText(268, nullptr, 12, 104, 364, 48),
};

// 225: IPP advanced settings (chunked transfer, natural language)
constexpr ControlTemplate kAdvanced[] = {
    Check(305, u"Use chunked transfer", 20, 10, 200, 15),
    Group(276, nullptr, 12, 16, 336, 76),
    Text(262, u"Chunk size:", 24, 44, 120, 15),
    Edit(325, 148, 41, 70, ES_NUMBER),
    Spin(337, 218, 41),
    Text(263, u"bytes", 240, 44, 90, 15),
    Group(277, nullptr, 12, 102, 336, 56),
    Text(264, u"Language:", 24, 126, 120, 15),
    Combo(331, CBS_DROPDOWNLIST, 148, 123, 180),
    DefPush(1, u"OK", 166, 172, WS_GROUP),
    Push(2, u"Cancel", 260, 172),
};

// 226: About box (the owner-drawn panel paints bitmap 103 with the version texts over it)
constexpr ControlTemplate kAbout[] = {
    {260, kClassStatic, nullptr, kShown | SS_OWNERDRAW, 0, 0, 0, 540, 150},
    DefPush(1, u"OK", 438, 162),
};

// 227: help pop-up of the e-mail wizard pages (sized to its text at run time)
constexpr ControlTemplate kHelpPopup[] = {
    Text(265, nullptr, 18, 15, 263, 50, SS_NOPREFIX | SS_NOTIFY),
};

// 228: mail-address browse
constexpr ControlTemplate kBrowse[] = {
    Text(234, u"Select the destination address from the list.", 12, 11, 379, 30),
    ListView(335, LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, 12, 43, 379, 139),
    Push(280, u"Settings...", 12, 192),
    Push(281, u"Search Again", 109, 192),
    DefPush(1, u"OK", 206, 192, WS_DISABLED),
    Push(2, u"Cancel", 303, 192),
};

// 229: network segment list of the mail-address browse
constexpr ControlTemplate kSegment[] = {
    Text(234,
         u"The local network segment and every network in this list are searched.\r\n\r\nEnter "
         u"the network address and subnet mask of a remote segment and press Add.",
         12, 12, 236, 120),
    Text(243, u"Network address:", 12, 130, 140, 15),
    Edit(313, 12, 146, 140),
    Text(266, u"Subnet mask:", 12, 182, 140, 15),
    Edit(326, 12, 198, 140),
    DefPush(282, u"Add", 160, 146, WS_GROUP),
    Push(283, u"Delete", 160, 178),
    Text(267, u"Networks:", 256, 12, 200, 15),
    ListView(236, LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, 256, 30, 258, 189),
    Push(1, u"OK", 326, 235),
    Push(2, u"Cancel", 426, 235),
};

// 230: e-mail port configuration (tab pages 231 and 232)
constexpr ControlTemplate kSmtpConfig[] = {
    Tabs(338, 6, 8, 392, 290),
    DefPush(1, u"OK", 122, 308),
    Push(2, u"Cancel", 216, 308),
    Push(288, u"Apply", 310, 308, WS_DISABLED),
};

// 231: e-mail configuration page 1, addresses
constexpr ControlTemplate kSmtpPage1[] = {
    Text(256, u"Printer e-mail address:", 0, 0, 376, 15),
    Edit(322, 0, 17, 376),
    Text(254, u"Sender e-mail address:", 0, 48, 376, 15),
    Edit(320, 0, 65, 376),
    Text(255, u"SMTP server:", 0, 96, 376, 15),
    Edit(321, 0, 113, 376),
    Check(299, u"Show the cover page before each job", 0, 146, 376, 20),
    Check(300, u"Request a print confirmation", 0, 170, 376, 20),
    Push(287, u"Version...", 0, 228),
};

// 232: e-mail configuration page 2, options (check boxes title the groups)
constexpr ControlTemplate kSmtpPage2[] = {
    Check(301, u"Use SMTP authentication", 8, 0, 200, 20),
    Group(273, nullptr, 0, 8, 376, 84),
    Text(257, u"User ID:", 12, 34, 100, 15),
    Edit(311, 116, 31, 248),
    Text(239, u"Password:", 12, 62, 100, 15),
    Edit(312, 116, 59, 248, ES_PASSWORD),
    Check(302, u"Split large jobs into several mails", 8, 100, 220, 24),
    Group(274, nullptr, 0, 110, 376, 56),
    Edit(323, 12, 134, 70, ES_NUMBER),
    Text(258, u"KB", 88, 137, 100, 15),
    Text(268, u"Character code:", 0, 183, 140, 15),
    Combo(332, CBS_DROPDOWNLIST, 144, 180, 160),
};

// 233: cover page of e-mail jobs
constexpr ControlTemplate kCoverPage[] = {
    Text(254, u"Sender e-mail address:", 11, 12, 222, 15),
    Edit(320, 11, 29, 350),
    Check(306, u"Save these addresses as the port's settings", 11, 59, 270, 21),
    Text(256, u"Printer e-mail address:", 11, 92, 222, 15),
    Edit(322, 11, 109, 350),
    Text(269,
         u"Separate several addresses with a semicolon (;). Subject and message apply to this "
         u"job only.",
         11, 138, 350, 40),
    Text(270, u"Subject:", 11, 187, 222, 15),
    Edit(327, 11, 204, 350),
    Text(271, u"Message:", 11, 232, 222, 15),
    TextArea(328, 11, 250, 350, 68),
    DefPush(1, u"OK", 178, 334, WS_GROUP),
    Push(2, u"Cancel", 274, 334),
};

constexpr int kWizardWidth = 536;
constexpr int kWizardHeight = 333;

constexpr DialogTemplate kDialogs[] = {
    Dialog(200, kPopup, u"Add Harbrane Port", kWizardWidth, kWizardHeight, kWizardFrame),
    Dialog(201, kPopup, u"Network Search", 409, 320, kSearch),
    Dialog(202, kPopup, u"Broadcast Addresses", 297, 301, kBroadcast),
    Dialog(203, kPopup, u"User Authentication", 389, 177, kPassword),
    Dialog(204, kPopup, u"Harbrane Port Warning", 599, 120, kRetry),
    Dialog(205, kPopup, u"Harbrane Port Warning", 556, 180, kBidi),
    Dialog(206, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kProtocolPage),
    Dialog(207, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kAddressPage),
    Dialog(208, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kSparePage),
    Dialog(209, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kPortNamePage),
    Dialog(210, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kLprFinishPage),
    Dialog(211, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kRawFinishPage),
    Dialog(212, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kIppSelectPage),
    Dialog(213, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kProxyPage),
    Dialog(214, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kPrinterUrlPage),
    Dialog(215, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kIppFinishPage),
    Dialog(216, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kSmtpWelcomePage),
    Dialog(217, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kSmtpAccountPage),
    Dialog(218, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kSmtpToPage),
    Dialog(219, kPage, nullptr, kWizardPageWidth, kWizardPageHeight, kSmtpOptionPage),
    Dialog(220, kPopup, u"Configure Port", 320, 112, kLprConfig),
    Dialog(221, kPopup, u"Configure Port", 320, 142, kRawConfig),
    Dialog(222, kPopup, u"Configure Port", 404, 358, kIppConfig),
    Dialog(223, kPage, nullptr, kTabPageWidth, kTabPageHeight, kIppPage1),
    Dialog(224, kPage, nullptr, kTabPageWidth, kTabPageHeight, kIppPage2),
    Dialog(225, kPopup, u"Advanced Settings", 360, 224, kAdvanced),
    Dialog(226, kPopup, u"About Harbrane Port", 540, 214, kAbout),
    Dialog(227, WS_POPUP | WS_BORDER, nullptr, 299, 80, kHelpPopup),
    Dialog(228, kPopup, u"Network Search", 409, 247, kBrowse),
    Dialog(229, kPopup, u"Network Segments", 532, 289, kSegment),
    Dialog(230, kPopup, u"Configure Port", 404, 358, kSmtpConfig),
    Dialog(231, kPage, nullptr, kTabPageWidth, kTabPageHeight, kSmtpPage1),
    Dialog(232, kPage, nullptr, kTabPageWidth, kTabPageHeight, kSmtpPage2),
    Dialog(233, kPopup, u"E-mail Cover Page", 378, 388, kCoverPage),
};

}  // namespace

const DialogTemplate* FindDialogTemplate(WORD id) {
  for (const DialogTemplate& dialog : kDialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}
