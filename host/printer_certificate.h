// The certificate a TLS printer presents, fetched for the user to see and accept when a port
// is added: directly or through the proxy's CONNECT tunnel, as the port's jobs will reach it.
#pragma once

#include <string>

#include "ipp/ipp_port.h"
#include "platform/tls_session.h"

enum class CertificateFetch {
  kFetched,  // *peer holds the certificate and its verdict
  kFailed,   // none could be had now (*problem says why): the printer may be away
  kNotTls,   // the printer answered in plain text: the URL is not a TLS one (*problem)
};
// Connects as the port's jobs will (settings of an ipps:// or https:// URL), makes the TLS
// handshake and judges the certificate as if none had been accepted.
CertificateFetch FetchPrinterCertificate(const IppPort& settings, TlsPeerCertificate* peer,
                                         std::string* problem);
