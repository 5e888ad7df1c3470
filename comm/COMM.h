// The exchange with the policy server: one sealed "LauncherReq" posted over a fresh
// TLS 1.2 channel per attempt, up to five attempts, the sealed "LauncherResp" read back.
#pragma once

#include <memory>
#include <string>

#include "comm/Communicator.h"
#include "comm/KeyMap.h"

class COMM : public Communicator {
 public:
  COMM();
  ~COMM() override = default;

  void Release() override { delete this; }
  std::string GetServerAddressFromFile() override;
  bool RequestLauncherInfo(LauncherInfo& info) override;

 protected:
  // One sealed exchange; on true reply holds the unsealed text, zero-terminated.
  bool _RequestAndResponse(const std::string& request, std::unique_ptr<char[]>& reply);
  // The HTTP POST over the secure channel; on true body holds the reply's body.
  bool _RequestAndResponseWithSSL(const std::string& host, const std::string& path, int port,
                                  const std::string& requestBody, std::string& body);
  // The body of a raw HTTP reply, chunked coding undone; body is left as it was when the
  // reply has no blank line after its headers.
  static void _ExtractBodyFromResponse(const std::string& response, std::string& body);

  std::wstring dataFolder;
  std::wstring addressFile;
  std::string serverAddress;
  KeyMap keyMap;
};
