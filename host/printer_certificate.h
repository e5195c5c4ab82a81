// The certificate a TLS printer presents, fetched for the user to see and accept when a port
// is added: directly or through the proxy's CONNECT tunnel, as the port's jobs will reach it.
#pragma once

#include <string>

#include "ipp/ipp_port.h"
#include "platform/tls_session.h"

// Connects as the port's jobs will (settings of an ipps:// or https:// URL), makes the TLS
// handshake and judges the certificate as if none had been accepted. False with *problem
// when no certificate could be had.
bool FetchPrinterCertificate(const IppPort& settings, TlsPeerCertificate* peer,
                             std::string* problem);
