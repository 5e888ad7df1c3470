// The revocation check of the server certificate against the CRLs it names. The
// channel is built with skipRevocationCheck set, so Verify_Certificate never calls it.
// Until the CRL walk lives here, the check fails closed.
#include "tls/OpenSSLMgr.h"

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_CheckRevocation() { return eNetRevocationUnknown; }
