// Decoding the IPP response to a request into the port's error code, printer state and settings.
#include <cstring>

#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/codepage.h"

namespace {

constexpr DWORD kExtendedTag = 0x7F;
constexpr DWORD kFirstValueTag = 0x10;
constexpr DWORD kResponseHeaderSize = 8;
constexpr DWORD kFirstErrorStatus = 3;  // status codes below are successful

// The text of a value: enough for every keyword, charset and reason a response carries.
constexpr DWORD kValueTextSize = 512;
// A printer-make-and-model in the system code page.
constexpr DWORD kModelTextSize = 1024;

DWORD ReadWord(const BYTE* at) {
  return DWORD(at[0]) << 8 | at[1];
}

DWORD ReadDword(const BYTE* at) {
  return ReadWord(at) << 16 | ReadWord(at + 2);
}

// The charset code of a charset name; unknown names keep the current code.
DWORD CharsetCode(const char* name, DWORD current) {
  for (const IppCharset* row = gCharsetTable; row->name; ++row) {
    if (my_strcmpi(name, row->name) == 0) return row->code;
  }
  return current;
}

void TakeModel(const IppAttribute& attribute, DWORD charset, char16_t* description) {
  char model[kModelTextSize];
  GetIppValue(attribute, charset, model, sizeof(model));
  description[0] = u'\0';
  if (model[0] && MultiByteToWideChar(CP_ACP, 0, model, -1, description,
                                      int(kIppPrinterDescriptionChars)) <= 0) {
    description[0] = u'\0';
  }
  description[kIppPrinterDescriptionChars - 1] = u'\0';
}

// One attribute of a response, by name.
void TakeAttribute(IniPort* port, IppPort* ipp, const IppAttribute& attribute, DWORD* charset) {
  char text[kValueTextSize];
  if (my_strcmpi(attribute.name, "attributes-charset") == 0) {
    GetIppValue(attribute, *charset, text, sizeof(text));
    *charset = CharsetCode(text, *charset);
  } else if (my_strcmpi(attribute.name, "printer-is-accepting-jobs") == 0) {
    ipp->acceptingJobs = GetNumericValue(attribute);
  } else if (my_strcmpi(attribute.name, "printer-state") == 0) {
    // RFC 8011 section 5.4.11: 3 idle, 4 processing, 5 stopped.
    switch (GetNumericValue(attribute)) {
      case 3:
        port->errorCode = 0;
        break;
      case 4:
        port->errorCode = kIppErrorProcessing;
        break;
      case 5:
        port->errorCode = kIppErrorStopped;
        break;
      default:
        break;
    }
  } else if (my_strcmpi(attribute.name, "printer-state-reasons") == 0) {
    GetIppValue(attribute, *charset, text, sizeof(text));
    port->printerState |= GetIppPrinterState(&ipp->reasonSeverity, text, DWORD(std::strlen(text)));
  } else if (my_strcmpi(attribute.name, "job-id") == 0) {
    ipp->jobId = GetNumericValue(attribute);
  } else if (my_strcmpi(attribute.name, "printer-make-and-model") == 0) {
    if (ipp->printerDescription) TakeModel(attribute, *charset, ipp->printerDescription);
  }
}

}  // namespace

DWORD GetIppAttribute(const BYTE* data, DWORD remaining, IppAttribute* attribute) {
  if (remaining < 1) return 0;
  DWORD at = 1;
  attribute->tag = data[0];
  if (attribute->tag == kExtendedTag) {
    if (remaining < 5) return 0;
    attribute->tag = ReadDword(data + 1);
    at = 5;
  }
  attribute->value = nullptr;
  attribute->valueLength = 0;
  if (attribute->tag < kFirstValueTag) return at;

  if (remaining - at < 2) return 0;
  DWORD nameLength = ReadWord(data + at);
  at += 2;
  if (remaining - at < nameLength) return 0;
  const BYTE* name = data + at;
  at += nameLength;
  if (remaining - at < 2) return 0;
  DWORD valueLength = ReadWord(data + at);
  at += 2;
  if (remaining - at < valueLength) return 0;
  if (nameLength > 0) attribute->name = {reinterpret_cast<const char*>(name), nameLength};
  attribute->value = data + at;
  attribute->valueLength = valueLength;
  return at + valueLength;
}

DWORD GetNumericValue(const IppAttribute& attribute) {
  if (attribute.tag < 0x21 || attribute.tag > 0x23) return 0;
  DWORD value = 0;
  for (DWORD i = 0; i < attribute.valueLength; ++i) value = value << 8 | attribute.value[i];
  return value;
}

void GetIppValue(const IppAttribute& attribute, DWORD charset, char* text, DWORD capacity) {
  if (capacity == 0) return;
  text[0] = '\0';
  const BYTE* value = attribute.value;
  DWORD length = attribute.valueLength;
  switch (attribute.tag) {
    case 0x35:  // textWithLanguage, nameWithLanguage (RFC 8010 section 3.9)
    case 0x36: {
      if (length < 2) return;
      DWORD languageLength = ReadWord(value);
      if (length - 2 < languageLength || length - 2 - languageLength < 2) return;
      DWORD textLength = ReadWord(value + 2 + languageLength);
      if (length - 4 - languageLength != textLength) return;
      CnvValueToSjStr(text, capacity, value + 4 + languageLength, textLength, charset);
      return;
    }
    case 0x41:  // textWithoutLanguage, nameWithoutLanguage
    case 0x42:
      CnvValueToSjStr(text, capacity, value, length, charset);
      return;
    case 0x44:  // keyword, uri, uriScheme, charset, naturalLanguage, mimeMediaType
    case 0x45:
    case 0x46:
    case 0x47:
    case 0x48:
    case 0x49:
      CnvValueToSjStr(text, capacity, value, length, kIppCharsetAscii);
      return;
    default:
      return;
  }
}

void DecodeIppPacket(IniPort* port, const BYTE* response, DWORD length) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  if (!ipp || length < kResponseHeaderSize) {
    port->errorCode = kIppErrorReply;
    return;
  }
  ipp->reasonSeverity = 0;
  port->printerState = 0;
  // version-number, status-code, request-id (RFC 8010 section 3.1.1); the id is not checked.
  DWORD status = ReadWord(response + 2);
  if (status >= kFirstErrorStatus) {
    port->errorCode = status;
    return;
  }

  IppAttribute attribute{};
  DWORD charset = kIppCharsetAscii;
  for (DWORD at = kResponseHeaderSize;;) {
    DWORD taken = GetIppAttribute(response + at, length - at, &attribute);
    if (taken == 0) {
      // Truncated, or the end-of-attributes tag missing.
      port->errorCode = kIppErrorReply;
      return;
    }
    at += taken;
    if (attribute.tag == kIppTagEnd) return;
    if (attribute.tag >= kFirstValueTag) TakeAttribute(port, ipp, attribute, &charset);
  }
}
