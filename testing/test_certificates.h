// Certificates for tests of TLS peers, made with OpenSSL: a test authority, certificates it
// signs for a name and a validity period, and self-signed ones, as PEM texts.
#pragma once

#include <string>

struct TestCertificate {
  std::string certificate;  // PEM
  std::string key;          // PEM, unencrypted
  std::string fingerprint;  // SHA-256 of the DER form, "AB:CD:..."
};

// A new P-256 key and a certificate for name (subject CN and DNS subjectAltName), valid from
// validFromDays to validToDays days from now (negative: in the past). Signed by issuer when
// given (then not a CA), else self-signed; ca makes it an authority. An empty certificate when
// OpenSSL failed.
TestCertificate MakeTestCertificate(const std::string& name, int validFromDays, int validToDays,
                                    const TestCertificate* issuer = nullptr, bool ca = false);
