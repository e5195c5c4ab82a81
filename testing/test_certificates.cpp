// Test certificates through OpenSSL's X.509 calls.
#include "testing/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <memory>

#include "testing/sha256.h"

namespace {

// Builds a P-256 key and an X.509 certificate in memory and returns both as PEM text with a
// SHA-256 fingerprint. An issuer arrives as PEM too, so it is parsed again for each certificate it
// signs. Names, dates, public key and extensions are set before signing, and the fingerprint and
// PEM are taken from the signed object. The serial counter is atomic and shared by all calls, so
// certificates made in parallel in one process get different serials.
std::atomic<long> gSerial{1};

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// The pointer refers to memory that the BIO owns, so the text is copied out before the BIO is
// freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, size_t(length)) : "";
}

bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The "hash" key identifier is computed from the subject certificate's public key, so that key
  // must be set before this runs.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  bool added = X509_add_ext(certificate, extension, -1) == 1;
  // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

}  // namespace

TestCertificate MakeTestCertificate(const std::string& name, int validFromDays, int validToDays,
                                    const TestCertificate* issuer, bool ca) {
  TestCertificate made;
  Key key(EVP_EC_gen("P-256"));
  Certificate certificate(X509_new());
  if (!key || !certificate) return made;
  Key issuerKey;
  Certificate issuerCertificate;
  if (issuer) {
    Bio keyText(BIO_new_mem_buf(issuer->key.data(), int(issuer->key.size())));
    Bio certificateText(
        BIO_new_mem_buf(issuer->certificate.data(), int(issuer->certificate.size())));
    issuerKey.reset(PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr));
    issuerCertificate.reset(PEM_read_bio_X509(certificateText.get(), nullptr, nullptr, nullptr));
    if (!issuerKey || !issuerCertificate) return made;
  }
  X509* self = certificate.get();
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(self, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(self), gSerial++);
  // Offsets are in seconds from now: -1 day gives -86400. Widening to long comes before the
  // multiplication.
  X509_gmtime_adj(X509_getm_notBefore(self), long(validFromDays) * 86400);
  X509_gmtime_adj(X509_getm_notAfter(self), long(validToDays) * 86400);
  X509_set_pubkey(self, key.get());
  X509_NAME* subject = X509_get_subject_name(self);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // When self-signed, the signer is the certificate itself, so its subject must be filled in
  // before it is copied as the issuer name.
  X509* signer = issuer ? issuerCertificate.get() : self;
  X509_set_issuer_name(self, X509_get_subject_name(signer));
  const std::string altName = "DNS:" + name;
  if (!AddExtension(self, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE") ||
      !AddExtension(self, signer, NID_subject_key_identifier, "hash") ||
      (!ca && !AddExtension(self, signer, NID_subject_alt_name, altName.c_str())) ||
      (ca && !AddExtension(self, signer, NID_key_usage, "critical,keyCertSign,cRLSign")) ||
      X509_sign(self, issuer ? issuerKey.get() : key.get(), EVP_sha256()) == 0) {
    return made;
  }
  // The fingerprint by the tests' own SHA-256 of the DER form, not by OpenSSL's.
  unsigned char* der = nullptr;
  // With a null pointer passed in, i2d_X509 allocates the buffer itself, hence the OPENSSL_free
  // below.
  int derLength = i2d_X509(self, &der);
  if (derLength <= 0) return made;
  std::string digest = Sha256Hex(std::string_view(reinterpret_cast<char*>(der), size_t(derLength)));
  OPENSSL_free(der);
  // Two hex digits make one byte: "ab12" becomes "AB:12".
  for (size_t i = 0; i < digest.size(); i += 2) {
    if (i > 0) made.fingerprint += ':';
    made.fingerprint += char(std::toupper(static_cast<unsigned char>(digest[i])));
    made.fingerprint += char(std::toupper(static_cast<unsigned char>(digest[i + 1])));
  }
  Bio certificateOut(BIO_new(BIO_s_mem()));
  Bio keyOut(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_X509(certificateOut.get(), self) ||
      !PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
    return made;
  }
  made.certificate = BioText(certificateOut.get());
  made.key = BioText(keyOut.get());
  return made;
}
