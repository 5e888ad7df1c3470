// The tests' way to the channel's revocation steps, which the channel keeps private.
#pragma once

#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tls/OpenSSLMgr.h"

class OpenSSLMgrTestAccess {
 public:
  // Takes the certificate of a PEM file as the server certificate, as Verify_Certificate
  // does with the peer's.
  static void SetServerCert(OpenSSLMgr& channel, const std::string& pemPath) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(pemPath.c_str(), "r"), &BIO_free);
    X509* certificate = file ? PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr) : nullptr;
    if (certificate == nullptr) throw std::runtime_error("cannot read certificate " + pemPath);
    channel.serverCert.reset(certificate);
  }

  static eOpenSSL_NETWORK_ERR_TYPE CheckRevocation(OpenSSLMgr& channel) {
    return channel._CheckRevocation();
  }
  static bool CheckCrlValidation(OpenSSLMgr& channel, const std::string& path) {
    return channel._CheckCrlValidation(path);
  }
  static eOpenSSL_NETWORK_ERR_TYPE IsRevoked(OpenSSLMgr& channel, const std::string& path) {
    return channel._IsRevoked(path);
  }
  static std::int64_t ConvertTime(const ASN1_TIME* time) { return OpenSSLMgr::_ConvertTime(time); }
};
