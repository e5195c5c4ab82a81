// The table of port-kind operations, one row per kind in protocol order.
#include "config/config_dialogs.h"
#include "core/port.h"
#include "email/smtp_port.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_port.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

const PortFunc gPortFunc[kProtocolCount] = {
    {LprCreatePortEntry, LprCreateRegPortEntry, LprCreateRegPort, LprGetRegPort, LprDispConfigPort,
     LprOut, LprEndData},
    {IppCreatePortEntry, IppCreateRegPortEntry, IppCreateRegPort, IppGetRegPort, IppDispConfigPort,
     IppOut, IppEndData},
    {RawCreatePortEntry, RawCreateRegPortEntry, RawCreateRegPort, RawGetRegPort, RawDispConfigPort,
     RawOut, RawEndData},
    {SmtpCreatePortEntry, SmtpCreateRegPortEntry, SmtpCreateRegPort, SmtpGetRegPort,
     SmtpDispConfigPort, SmtpOut, SmtpEndData},
};

const SourceOut gPortSourceOut[kProtocolCount] = {LprOutFrom, nullptr, RawOutFrom, nullptr};
