// The port record the fuzz targets decode into: IPP settings with a printer description.
#pragma once

#include "ipp/ipp_port.h"
#include "ipp/ipp_response.h"

struct FuzzPort {
  FuzzPort() {
    ipp.printerDescription = model;
    port.settings = &ipp;
  }
  char16_t model[kIppPrinterDescriptionChars] = {};
  IppPort ipp{};
  IniPort port{};
};
