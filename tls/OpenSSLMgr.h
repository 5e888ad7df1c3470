// The client end of the TLS 1.2 channel to the policy server. One object serves one
// exchange: Connect, Verify_Certificate, Send, Recv, Close, each only after the previous
// one succeeded; every failing step closes the object itself.
//
// The CA files are the "*.crt" files beside the launcher. The one that worked last is
// remembered in the registry ("Policy" under HKLM\SOFTWARE\Orvanta Zentrivo) and tried
// first; then every other one in turn.
//
// The whole exchange of one object (connecting, handshake, request, reply) has one
// deadline, platform::SocketTimeout() after the object was made, and the reply is at most
// kMaxReply bytes: a server that trickles or never stops fails the step it is in.
//
// When the user set an HTTPS proxy (ProxyRoute) the connection goes to the proxy, which
// opens a tunnel to the server (ProxyTunnel); the handshake and every check then run
// through it unchanged. A proxy that refuses fails the connect step.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sockets.h"
#include "tls/eOpenSSL_NETWORK_ERR_TYPE.h"

class OpenSSLMgr {
 public:
  // The most a reply may hold; a sealed answer is a few hundred bytes.
  static constexpr std::size_t kMaxReply = 1 << 20;

  OpenSSLMgr();
  ~OpenSSLMgr();
  OpenSSLMgr(const OpenSSLMgr&) = delete;
  OpenSSLMgr& operator=(const OpenSSLMgr&) = delete;

  eOpenSSL_NETWORK_ERR_TYPE Connect(const std::string& host, int port);
  eOpenSSL_NETWORK_ERR_TYPE Verify_Certificate(const std::string& host);
  bool Send(const std::string& data);
  bool Recv(std::string& data);
  void Close();

 private:
  friend class OpenSSLMgrTestAccess;  // the tests reach the revocation steps directly

  struct CtxFree {
    void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
  };
  struct SslFree {
    void operator()(SSL* p) const { SSL_free(p); }
  };
  struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
  };
  struct OpenSSLFree {
    void operator()(char* p) const { OPENSSL_free(p); }
  };
  struct CrlFree {
    void operator()(X509_CRL* p) const { X509_CRL_free(p); }
  };
  using CrlPtr = std::unique_ptr<X509_CRL, CrlFree>;

  eOpenSSL_NETWORK_ERR_TYPE _ConnectImp(int index, const std::string& host, int port);
  // The TCP connection of an attempt: to the server, or to the proxy and through its
  // tunnel, as the user's proxy setting says.
  eOpenSSL_NETWORK_ERR_TYPE _OpenConnection(const std::string& host, int port);
  eOpenSSL_NETWORK_ERR_TYPE _Dial(const std::string& host, int port);
  eOpenSSL_NETWORK_ERR_TYPE _FailConnect(const char* text, eOpenSSL_NETWORK_ERR_TYPE result);
  eOpenSSL_NETWORK_ERR_TYPE _FailVerify(const char* text, eOpenSSL_NETWORK_ERR_TYPE result);
  // Repeats a TLS call while all it lacks is the socket being readable or writable, each
  // time after waiting for that until the deadline. Gives the call's last result;
  // timedOut, where given, tells whether the deadline ended the waiting.
  int _RetryUntilDeadline(const std::function<int()>& call, bool* timedOut = nullptr);
  bool _TimeIsUp() const;
  void _ListCaFiles();
  int _GetCertIndex();
  void _SetCertIndex(int index);

  // The revocation check of the server certificate against the CRLs it names; only run
  // when skipRevocationCheck is clear (it never is in this program).
  eOpenSSL_NETWORK_ERR_TYPE _CheckRevocation();
  bool _CheckCrlValidation(const std::string& path);
  bool _DownloadCertRevocationList(const std::string& url, const std::string& path);
  CrlPtr _GetCrlObj(const std::string& path);
  eOpenSSL_NETWORK_ERR_TYPE _IsRevoked(const std::string& path);
  // Seconds since 1970 in UTC; -1 when the time is none that can be told.
  static std::int64_t _ConvertTime(const ASN1_TIME* time);

  const SSL_METHOD* method = nullptr;
  std::unique_ptr<SSL_CTX, CtxFree> ctx;
  std::unique_ptr<SSL, SslFree> ssl;
  std::unique_ptr<X509, X509Free> serverCert;
  std::unique_ptr<char[]> hostName;
  platform::HostAddress hostEntry;
  platform::Socket socket;
  std::unique_ptr<char, OpenSSLFree> subjectText;
  int certIndex = -1;
  std::vector<std::wstring> caFiles;
  std::string caFilePath;
  bool skipRevocationCheck = true;
  platform::Deadline deadline;
};
