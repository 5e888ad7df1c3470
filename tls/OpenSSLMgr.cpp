/*
 * Opens a TLS 1.2 client connection, trying the .crt files beside the module one at a time as the
 * trusted certificates. The constructor fixes a single deadline for the whole object, reads from
 * the registry value Policy the index of the file that worked last, and lists the .crt files.
 * Connect tries that index first and then the rest, and stores the index of whichever one
 * succeeds. After Connect, a caller checks the peer with Verify_Certificate and exchanges data
 * with Send and Recv. Every failure path calls Close, which releases the SSL objects and the
 * socket so that a later Connect starts fresh.
 */
#include "tls/OpenSSLMgr.h"

#include <openssl/err.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/Log.h"
#include "platform/proxy_settings.h"
#include "platform/registry.h"
#include "system/ModuleFolder.h"
#include "system/strutils.h"
#include "tls/ProxyTunnel.h"

namespace {

namespace fs = std::filesystem;

const char kTag[] = "Communicator";
const wchar_t kRegistryKey[] = L"SOFTWARE\\Orvanta Zentrivo";
const wchar_t kPolicyValue[] = L"Policy";
// Passed to SSL_set_cipher_list on each connection; it governs the TLS 1.2 suites, which are all
// the context allows.
const char kCipherList[] = "HIGH:!aNULL:!PSK:!SRP:!MD5:!RC4";

// Verify results that count as a failed connection rather than a failed handshake.
eOpenSSL_NETWORK_ERR_TYPE ResultOfVerifyError(long verifyResult) {
  switch (verifyResult) {
    case X509_V_ERR_PROXY_PATH_LENGTH_EXCEEDED:      // 38
    case X509_V_ERR_PROXY_CERTIFICATES_NOT_ALLOWED:  // 40
    case X509_V_ERR_PROXY_SUBJECT_NAME_VIOLATION:    // 72
      return eNetConnectFailed;
    default:
      return eNetHandshakeFailed;
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Case-sensitive and based on the last dot: "ca.crt" is listed, while "ca.CRT" and "ca.crt.bak"
// are not.
bool EndsWithCrt(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot, std::string::npos, ".crt") == 0;
}

}  // namespace

OpenSSLMgr::OpenSSLMgr() {
  // Assigned only here, so every attempt, handshake, send and receive this object makes shares one
  // time budget.
  deadline = std::chrono::steady_clock::now() + platform::SocketTimeout();
  // -1 when nothing is stored; Connect ignores any value outside the file list.
  certIndex = _GetCertIndex();
  _ListCaFiles();
}

// Whatever a caller left open is released with the members.
OpenSSLMgr::~OpenSSLMgr() = default;

void OpenSSLMgr::_ListCaFiles() {
  const std::string folder = strutils::WideToMB(GetModuleFolder());
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (folder.empty() || !fs::exists(status)) {
    // A missing folder is logged with code 0, any other failure with the system error.
    const int code = status.type() == fs::file_type::not_found ? 0 : error.value();
    ZLOG("OpenSSLMgr::OpenSSLMgr", kTag, 4, "Failed to get Zentrivo path with error: ", code);
    return;
  }
  std::vector<std::string> names;
  try {
    // If listing stops part-way with an exception, the names read before it are still sorted and
    // kept.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (EndsWithCrt(name)) names.push_back(name);
    }
  } catch (const fs::filesystem_error& e) {
    ZLOG("OpenSSLMgr::OpenSSLMgr", kTag, 4, "std::exception in traversing directory with error[",
         e.what(), "]");
  }
  // Sorted by name, so the stored index means the same file on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) caFiles.push_back(strutils::MBToWide(name));
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::Connect(const std::string& host, int port) {
  eOpenSSL_NETWORK_ERR_TYPE result = eNetHostNotFound;
  const int count = static_cast<int>(caFiles.size());
  // A stored index that is negative or past the end of the list, for example after a file was
  // removed, is ignored and every file is tried.
  const bool haveStored = certIndex >= 0 && certIndex < count;
  if (haveStored) {
    result = _ConnectImp(certIndex, host, port);
    // A failure with time left falls through to the other files; once the deadline has passed,
    // they would only fail at once.
    if (result == eNetSuccess || _TimeIsUp()) return result;
  }
  // With no files and nothing stored, the result is a handshake failure, not the initial
  // eNetHostNotFound.
  if (caFiles.empty()) return eNetHandshakeFailed;
  for (int i = 0; i < count; ++i) {
    if (haveStored && i == certIndex) continue;
    const eOpenSSL_NETWORK_ERR_TYPE attempt = _ConnectImp(i, host, port);
    if (attempt == eNetSuccess) {
      _SetCertIndex(i);
      return eNetSuccess;
    }
    // A failed TCP connect anywhere is what the caller hears about.
    if (result != eNetConnectFailed) result = attempt;
    if (_TimeIsUp()) break;  // the other files would only fail at once
  }
  return result;
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_FailConnect(const char* text,
                                                   eOpenSSL_NETWORK_ERR_TYPE result) {
  ZLOG("OpenSSLMgr::_ConnectImp", kTag, 4, text);
  Close();
  return result;
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_ConnectImp(int index, const std::string& host, int port) {
  // Each attempt starts from a closed state, so nothing from an earlier attempt carries over.
  Close();
  ERR_clear_error();
  // A C-string copy of the host, kept for SNI until Close releases it.
  hostName = std::make_unique<char[]>(host.size() + 1);
  std::memcpy(hostName.get(), host.c_str(), host.size() + 1);
  OPENSSL_init_ssl(0, nullptr);

  method = TLS_client_method();
  if (method == nullptr) return _FailConnect("TLS methods are empty", eNetInternalError);
  ctx.reset(SSL_CTX_new(method));
  if (!ctx) return _FailConnect("SSL_CTX() Error", eNetInternalError);
  // TLS 1.2 and nothing else.
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx.get(), TLS1_2_VERSION) != 1) {
    return _FailConnect("TLS methods are empty", eNetInternalError);
  }
  SSL_CTX_set_options(ctx.get(), SSL_OP_NO_SSLv2 | SSL_OP_NO_SSLv3 | SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_verify_depth(ctx.get(), 4);
  // With no callback, a chain that fails to verify aborts the handshake itself; depth 4 bounds the
  // length of the chain.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);

  // Connect passes only indexes inside caFiles.
  caFilePath = strutils::WideToMB(GetModuleFolder() + L"/" + caFiles[static_cast<std::size_t>(index)]);
  if (SSL_CTX_load_verify_locations(ctx.get(), caFilePath.c_str(), nullptr) != 1) {
    return _FailConnect("SSL_CTX_load_verify_locations() Error", eNetInternalError);
  }

  const eOpenSSL_NETWORK_ERR_TYPE opened = _OpenConnection(host, port);
  // _OpenConnection has already logged and closed on every failure it returns.
  if (opened != eNetSuccess) return opened;

  ssl.reset(SSL_new(ctx.get()));
  if (!ssl) return _FailConnect("SSL_new() Error", eNetInternalError);
  if (SSL_set_cipher_list(ssl.get(), kCipherList) != 1) {
    return _FailConnect("SSL_set_cipher_list() Error", eNetInternalError);
  }
  // OpenSSL takes the socket as an int on every system (a Winsock SOCKET fits).
  if (SSL_set_fd(ssl.get(), static_cast<int>(socket.Handle())) != 1) {
    return _FailConnect("Failed to set socket", eNetInternalError);
  }
  // Sends the host name in the handshake so that a server serving several names presents the right
  // certificate.
  SSL_set_tlsext_host_name(ssl.get(), hostName.get());
  bool timedOut = false;
  // Resumes SSL_connect after each wait until it returns 1, fails outright, or the deadline
  // passes.
  if (_RetryUntilDeadline([this] { return SSL_connect(ssl.get()); }, &timedOut) == 1) return eNetSuccess;

  if (timedOut) ZLOG("OpenSSLMgr::_ConnectImp", kTag, 4, "SSL handshake timed out");
  // Read before Close frees ssl; the value decides between a connect failure and a handshake
  // failure.
  const long verifyResult = SSL_get_verify_result(ssl.get());
  ZLOG("OpenSSLMgr::_ConnectImp", kTag, 4, "SSL connect Error: ", "[", verifyResult, "] ",
       X509_verify_cert_error_string(verifyResult));
  Close();
  return ResultOfVerifyError(verifyResult);
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_OpenConnection(const std::string& host, int port) {
  // From the https proxy setting and the target, Choose decides between going direct, tunnelling,
  // or failing.
  const ProxyRoute route = ProxyRoute::Choose(platform::ProxyForScheme("https"), host, port);
  switch (route.way) {
    case ProxyRoute::Way::Direct:
      return _Dial(host, port);
    case ProxyRoute::Way::Unsupported:
      // Going direct instead would pass by the proxy the user set.
      ZLOG("OpenSSLMgr::_ConnectImp", kTag, 4, "Proxy scheme is not supported: ", route.scheme);
      Close();
      return eNetConnectFailed;
    case ProxyRoute::Way::Unusable:
      return _FailConnect("Proxy setting is not usable", eNetConnectFailed);
    case ProxyRoute::Way::Tunnel:
      break;
  }
  // Never the credentials.
  ZLOG("OpenSSLMgr::_ConnectImp", kTag, 2, "Connecting through proxy ", route.host, ":", route.port);
  const eOpenSSL_NETWORK_ERR_TYPE dialled = _Dial(route.host, route.port);
  if (dialled != eNetSuccess) return dialled;
  // The tunnel writes and reads on this socket under the same deadline; once it is open, the TLS
  // handshake runs over it exactly as over a direct connection.
  ProxyTunnel tunnel(socket, deadline);
  switch (tunnel.Open(host, port, route)) {
    case ProxyTunnel::Outcome::Open:
      return eNetSuccess;
    case ProxyTunnel::Outcome::Refused:
      ZLOG("OpenSSLMgr::_ConnectImp", kTag, 4, "Proxy refused the tunnel, status: ", tunnel.Status());
      Close();
      return eNetConnectFailed;
    case ProxyTunnel::Outcome::NoAnswer:
      return _FailConnect("Proxy did not answer", eNetConnectFailed);
    case ProxyTunnel::Outcome::BadAnswer:
      break;
  }
  return _FailConnect("Proxy answer is not HTTP", eNetConnectFailed);
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_Dial(const std::string& host, int port) {
  // A host starting with a letter is looked up by name; anything else is parsed as a dotted IPv4
  // address.
  if (IsAsciiLetter(host[0])) {
    if (platform::LookupHost(host, hostEntry) != 0) {
      return _FailConnect("Failed to get ip address by host name", eNetHostNotFound);
    }
  } else {
    hostEntry = platform::DottedAddress(host);
  }
  if (socket.Create() != 0) return _FailConnect("socket() Error", eNetInternalError);
  // Waits for the TCP connect no later than the shared deadline.
  if (socket.Connect(hostEntry, port, deadline) != 0) {
    return _FailConnect("connect() Error", eNetConnectFailed);
  }
  return eNetSuccess;
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_FailVerify(const char* text,
                                                  eOpenSSL_NETWORK_ERR_TYPE result) {
  ZLOG("OpenSSLMgr::Verify_Certificate", kTag, 4, text);
  Close();
  return result;
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::Verify_Certificate(const std::string& host) {
  // Meaningful only after a successful Connect; a closed object reports an internal error.
  if (!ssl) return _FailVerify("Failed to get certification info", eNetInternalError);
  const long verifyResult = SSL_get_verify_result(ssl.get());
  if (verifyResult != X509_V_OK) {
    ZLOG("OpenSSLMgr::Verify_Certificate", kTag, 4, "server certificate is not verified: ", "[",
         verifyResult, "] ", X509_verify_cert_error_string(verifyResult));
    Close();
    return ResultOfVerifyError(verifyResult);
  }
  // Takes its own reference to the peer certificate, which serverCert releases.
  serverCert.reset(SSL_get1_peer_certificate(ssl.get()));
  if (!serverCert) return _FailVerify("Failed to get certification info", eNetInternalError);
  X509_NAME* subject = X509_get_subject_name(serverCert.get());
  // With a null buffer, X509_NAME_oneline allocates the text, and subjectText owns it.
  subjectText.reset(subject != nullptr ? X509_NAME_oneline(subject, nullptr, 0) : nullptr);
  if (!subjectText) return _FailVerify("Failed to get subject name", eNetInternalError);

  // The first common name, as at most 511 bytes, must be the dialled host exactly.
  char commonName[512] = {};
  // Gives the length of the copied text, or -1 when there is no common name. A longer name is cut
  // to fit the buffer, so a host longer than 511 bytes never matches.
  const int length = X509_NAME_get_text_by_NID(subject, NID_commonName, commonName,
                                               static_cast<int>(sizeof commonName));
  // Exact bytes, with no wildcard and no case folding: a certificate for "Example.com" does not
  // match the host "example.com".
  const bool same = length >= 0 && static_cast<std::size_t>(length) == host.size() &&
                    std::memcmp(commonName, host.data(), host.size()) == 0;
  if (!same) return _FailVerify("not eq certificate common name", eNetHandshakeFailed);

  // When this flag is set, verification ends here with success.
  if (skipRevocationCheck) return eNetSuccess;
  const eOpenSSL_NETWORK_ERR_TYPE revocation = _CheckRevocation();
  // Any other result from the revocation check closes the connection and is returned unchanged.
  if (revocation == eNetSuccess) return revocation;
  ZLOG("OpenSSLMgr::Verify_Certificate", kTag, 4, "Revoked cert or internal error, ret: ",
       static_cast<int>(revocation));
  Close();
  return revocation;
}

int OpenSSLMgr::_RetryUntilDeadline(const std::function<int()>& call, bool* timedOut) {
  for (;;) {
    ERR_clear_error();  // so that SSL_get_error reads this call's outcome
    const int result = call();
    // A positive result means success for SSL_connect, SSL_write and SSL_read alike.
    if (result > 0) return result;
    platform::SocketWait wait;
    switch (SSL_get_error(ssl.get(), result)) {
      case SSL_ERROR_WANT_READ:
        wait = platform::SocketWait::Readable;
        break;
      case SSL_ERROR_WANT_WRITE:
        wait = platform::SocketWait::Writable;
        break;
      default:
        // Any other outcome, including a clean close where SSL_read gives 0, returns the call's
        // own result.
        return result;
    }
    // Waits until the socket is ready in the direction OpenSSL asked for, then retries the call.
    const int error = socket.WaitUntil(wait, deadline);
    if (error != 0) {
      // Set only when a wait fails, so on other paths the caller's flag keeps its value.
      if (timedOut != nullptr) *timedOut = error == platform::kSocketTimedOut;
      return result;
    }
  }
}

bool OpenSSLMgr::_TimeIsUp() const { return std::chrono::steady_clock::now() >= deadline; }

bool OpenSSLMgr::Send(const std::string& data) {
  // One write of everything: without partial writes, SSL_write sends all or fails.
  const int written =
      ssl ? _RetryUntilDeadline([&] { return SSL_write(ssl.get(), data.data(), static_cast<int>(data.size())); })
          : -1;
  // On failure the connection is closed, so the caller must Connect again before the next
  // exchange.
  if (written == -1) {
    ZLOG("OpenSSLMgr::Send", kTag, 4, "Failed to send the data");
    Close();
    return false;
  }
  return true;
}

bool OpenSSLMgr::Recv(std::string& data) {
  std::string collected;
  char buffer[4096];
  for (;;) {
    // Never more than one byte past the bound: that byte is enough to refuse the reply.
    const std::size_t room = std::min(sizeof buffer, kMaxReply + 1 - collected.size());
    const int n = ssl ? _RetryUntilDeadline([&] { return SSL_read(ssl.get(), buffer, static_cast<int>(room)); })
                      : -1;
    if (n > 0) collected.append(buffer, static_cast<std::size_t>(n));
    // -1 is an error or the deadline; a size over kMaxReply means the server sent too much.
    if (n == -1 || collected.size() > kMaxReply) {
      ZLOG("OpenSSLMgr::Recv", kTag, 4, "Failed to receive the data");
      Close();
      return false;
    }
    // 0: the server closed, with or without a close_notify; what came is the reply.
    if (n <= 0) break;
  }
  // Drops anything a close without close_notify left on the error queue, so it cannot surface in a
  // later SSL_get_error.
  ERR_clear_error();
  data = std::move(collected);
  return true;
}

void OpenSSLMgr::Close() {
  hostName.reset();
  subjectText.reset();
  serverCert.reset();
  if (ssl) SSL_shutdown(ssl.get());  // no wait for the server's answer
  socket.Close();
  ssl.reset();
  ctx.reset();
  // Clears errors left by the shutdown or by the failure that led here.
  ERR_clear_error();
}

// -1 when the key or the value cannot be read.
int OpenSSLMgr::_GetCertIndex() {
  platform::RegistryKey key;
  std::uint32_t value = 0;
  if (key.Open(kRegistryKey, platform::RegistryAccess::Read) != 0 ||
      key.GetDword(kPolicyValue, value) != 0) {
    ZLOG("OpenSSLMgr::_GetCertIndex", kTag, 2, "Policy is empty");
    return -1;
  }
  // A DWORD too large for int comes out negative here, which Connect treats as nothing stored.
  return static_cast<int>(value);
}

// A failure to store the index is only logged; the connection has already succeeded.
void OpenSSLMgr::_SetCertIndex(int index) {
  platform::RegistryKey key;
  if (key.Open(kRegistryKey, platform::RegistryAccess::AllAccess) != 0 ||
      key.SetDword(kPolicyValue, static_cast<std::uint32_t>(index)) != 0) {
    ZLOG("OpenSSLMgr::_SetCertIndex", kTag, 4, "Failed to policy to registry");
  }
}
