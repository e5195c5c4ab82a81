// The printer check of the IPP port: what its state means for the job.
#include "core/port_list.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/clock.h"
#include "transport/socket.h"

BOOL IppChkPrnStatus(IniPort* port, DWORD query) {
  GetPrnStatusExitThread(port);
  if (IppGetPrinterInfo(port, query)) return TRUE;

  const auto* ipp = static_cast<const IppPort*>(port->settings);
  switch (port->errorCode) {
    case 0:
      port->errorCode = kIppErrorNotAsked;
      return FALSE;
    case kErrorCodeTimeout:
      port->errorCode = kIppErrorTimeout;
      return FALSE;
    case kIppErrorProcessing: {
      // Busy, not broken: the job goes on, and the port says the printer is processing.
      SplSemLock lock;
      if ((ipp->reasonSeverity & kIppSeverityError) == 0 &&
          (port->printerState & PRINTER_STATUS_OFFLINE) == 0) {
        port->printerState |= PRINTER_STATUS_PROCESSING;
      }
      return TRUE;
    }
    case kIppErrorStopped:
      if (ipp->reasonSeverity & kIppSeverityError) GetPrnStatusCreateThread(port);
      return TRUE;
    case kIppErrorNotAccepting:
      Sleep(kIppNotAcceptingWait);
      return FALSE;
    default:
      return FALSE;
  }
}
