// printer-state-reasons turned into printer status bits and severities.
#include <string_view>

#include "ipp/ipp_response.h"
#include "platform/codepage.h"
#include "platform/text.h"

const IppStatusReason gStatusTable[] = {
    {"other", PRINTER_STATUS_ERROR},
    {"media-needed", PRINTER_STATUS_PAPER_OUT},
    {"media-jam", PRINTER_STATUS_PAPER_JAM},
    {"paused", PRINTER_STATUS_OFFLINE},
    {"shutdown", PRINTER_STATUS_ERROR},
    {"connecting-to-device", 0},
    {"timed-out", PRINTER_STATUS_ERROR},
    {"stopping", PRINTER_STATUS_USER_INTERVENTION},
    {"stopped-partly", 0},
    {"toner-low", PRINTER_STATUS_TONER_LOW},
    {"toner-empty", PRINTER_STATUS_NO_TONER},
    {"spool-area-full", 0},
    {"cover-open", PRINTER_STATUS_DOOR_OPEN},
    {"interlock-open", PRINTER_STATUS_ERROR},
    {"door-open", PRINTER_STATUS_DOOR_OPEN},
    {"input-tray-missing", PRINTER_STATUS_ERROR},
    {"media-low", 0},
    {"media-empty", PRINTER_STATUS_PAPER_OUT},
    {"output-tray-missing", PRINTER_STATUS_ERROR},
    {"output-area-almost-full", 0},
    {"output-area-full", PRINTER_STATUS_OUTPUT_BIN_FULL},
    {"marker-supply-low", 0},
    {"marker-supply-empty", PRINTER_STATUS_ERROR},
    {"marker-waste-almost-full", 0},
    {"marker-waste-full", PRINTER_STATUS_ERROR},
    {"fuser-over-temp", PRINTER_STATUS_ERROR},
    {"fuser-under-temp", PRINTER_STATUS_ERROR},
    {"opc-near-eol", 0},
    {"opc-life-over", 0},
    {"developer-low", 0},
    {"developer-empty", 0},
    {"interpreter-resource-unavailable", 0},
    {nullptr, 0},
};

namespace {

// Text of the system code page as UTF-16; ASCII, the usual case, without a conversion.
std::u16string Widen(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::u16string(text.begin(), text.end());
  std::u16string wide(text.size(), u'\0');
  int units = text.empty() ? 0
                           : MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()),
                                                 wide.data(), int(wide.size()));
  wide.resize(units > 0 ? size_t(units) : 0);
  return wide;
}

}  // namespace

int my_strcmpi(std::string_view a, std::string_view b) {
  return CompareWideNoCase(Widen(a), Widen(b));
}

DWORD GetIppPrinterState(BYTE* severity, const char* text, DWORD length) {
  std::string_view value(text, length);
  if (my_strcmpi(value, "none") == 0) {
    *severity |= kIppSeverityNone;
    return 0;
  }
  // "keyword-severity": the part after the last "-" is the severity (RFC 8011 section
  // 5.4.12). A value without "-" has neither.
  size_t hyphen = value.rfind('-');
  if (hyphen == std::string_view::npos) return 0;
  std::string_view keyword = value.substr(0, hyphen);
  std::string_view suffix = value.substr(hyphen + 1);
  if (my_strcmpi(suffix, "report") == 0) {
    *severity |= kIppSeverityReport;
  } else if (my_strcmpi(suffix, "warning") == 0) {
    *severity |= kIppSeverityWarning;
  } else if (my_strcmpi(suffix, "error") == 0) {
    *severity |= kIppSeverityError;
  }
  if (keyword.empty() || keyword.size() > 255) return 0;
  for (const IppStatusReason* row = gStatusTable; row->keyword; ++row) {
    if (my_strcmpi(keyword, row->keyword) == 0) return row->status;
  }
  return 0;
}
