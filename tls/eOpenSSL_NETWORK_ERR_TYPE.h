// Results of the secure channel's operations; only eNetSuccess is success.
#pragma once

enum eOpenSSL_NETWORK_ERR_TYPE : int {
  eNetInternalError = 0,      // a setup step failed (method, context, CA file, socket, ...)
  eNetSuccess = 1,
  eNetHostNotFound = 2,       // the name did not resolve; also where Connect starts
  eNetConnectFailed = 3,      // TCP connect failed; also verify results 38, 40, 72
  eNetRevoked = 4,            // the server certificate is listed as revoked
  eNetRevocationUnknown = 5,  // no usable revocation information
  eNetHandshakeFailed = 6,    // no CA files, handshake or verification failed, wrong name
};
