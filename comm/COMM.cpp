/*
 * Implements the policy-server exchange. The constructor fixes the server address.
 * RequestLauncherInfo then builds the request JSON, seals it with keyMap, sends it through
 * _RequestAndResponse, and unseals and parses the reply. A file in the common application-data
 * folder supplies the address only when its SHA-256 digest equals one of two approved digests;
 * otherwise the built-in URL is used. Only https addresses are contacted.
 */
#include "comm/COMM.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/Log.h"
#include "comm/PolicyAddress.h"
#include "comm/REQ.h"
#include "comm/RESP.h"
#include "comm/UrlParts.h"
#include "platform/known_folders.h"
#include "platform/last_error.h"
#include "system/CPLSystem.h"
#include "system/FileClose.h"
#include "system/strutils.h"

namespace {

const char kTag[] = "Communicator";
constexpr int kAttempts = 5;
constexpr std::chrono::milliseconds kRetryWait{500};
constexpr std::size_t kAddressFileLimit = 511;

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

// Digests are compared rather than addresses. A failed hash gives an empty digest, and an empty
// digest never matches.
bool IsApprovedAddress(const std::string& candidate) {
  const std::string digest = Sha256Hex(candidate);
  return !digest.empty() && (digest == policyaddress::kApprovedDigest1 ||
                             digest == policyaddress::kApprovedDigest2);
}

}  // namespace

// serverAddress is read once here, so a later change to the address file only affects a new COMM
// object.
COMM::COMM() : dataFolder(L"/Orvanta/Orvanta Zentrivo"), addressFile(L"/ServerAddress") {
  keyMap.keyTable = KeyMap::_InitKeyMap();
  keyMap.blockSize = 16;
  serverAddress = GetServerAddressFromFile();
}

std::string COMM::GetServerAddressFromFile() {
  const std::string builtIn = policyaddress::kBuiltInUrl;
  try {
    std::wstring folder;
    if (platform::GetKnownFolderPath(platform::KnownFolder::CommonAppData, folder) != 0) {
      return builtIn;
    }
    const std::wstring path = folder + dataFolder + addressFile;
    const UniqueFile file(std::fopen(strutils::WideToMB(path).c_str(), "rb"));
    if (!file) {
      const int error = platform::LastError();
      ZLOG("COMM::GetServerAddressFromFile", kTag, 4, "Failed to open the path, path: ", path,
           ", error: ", error);
      return builtIn;
    }
    char buffer[kAddressFileLimit + 1] = {};
    const std::size_t length = std::fread(buffer, 1, kAddressFileLimit, file.get());
    // At most kAddressFileLimit (511) bytes are read. A longer file is cut there before its digest
    // is taken.
    if (length == 0) return builtIn;
    // Up to the first zero byte, nothing trimmed: a line break is part of the text.
    const std::string candidate(buffer, strnlen(buffer, length));
    // Any difference in the bytes, even a trailing space, changes the digest and falls back to the
    // built-in URL.
    return IsApprovedAddress(candidate) ? candidate : builtIn;
  } catch (const std::exception& e) {
    ZLOG("COMM::GetServerAddressFromFile", kTag, 4, "Unexpected std exception, what: ", e.what());
  }
  return builtIn;
}

bool COMM::RequestLauncherInfo(LauncherInfo& info) {
  try {
    const std::string os = CPL::CPLSystem::GetCurrentOS();
    const std::string request = REQ(os).MakeJsonString();
    // Only a failed exchange is retried. With kAttempts = 5 and a 500 ms wait after each failure,
    // a silent server costs five exchanges plus 2.5 s of waiting.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::unique_ptr<char[]> reply;
      if (_RequestAndResponse(request, reply) && reply) {
        const std::string text(reply.get());
        std::cout << "[Info] Resp: " << text << std::endl;
        RESP response;
        // An answer that arrived but is not acceptable ends the cycle.
        const bool acceptable = response.Parse(text) && response.os == os;
        if (acceptable) {
          info.version = response.version;
          info.url = response.url;
          info.hash = response.hash;
        }
        return acceptable;
      }
      std::this_thread::sleep_for(kRetryWait);
    }
  } catch (const std::exception&) {
    // A failed cycle is reported by the caller.
  }
  return false;
}

bool COMM::_RequestAndResponse(const std::string& request, std::unique_ptr<char[]>& reply) {
  std::string sealed;
  try {
    sealed = keyMap.Encrypt(request);
  } catch (const std::exception& e) {
    ZLOG("COMM::_RequestAndResponse", kTag, 4, "Encryption error ", e.what());
    return false;
  }

  std::string body;
  try {
    UrlParts parts;
    if (!parts.ParseUrl(serverAddress)) return false;
    if (parts.scheme != "https") {
      ZLOG("COMM::_RequestAndResponse", kTag, 4, "Does not support http protocol");
      return false;
    }
    int port = 443;
    if (!parts.port.empty()) std::istringstream(parts.port) >> port;
    // ParseUrl strips the path's leading slash, so it is put back here.
    if (!_RequestAndResponseWithSSL(parts.host, "/" + parts.path, port, sealed, body)) return false;
  } catch (const std::exception& e) {
    ZLOG("COMM::_RequestAndResponse", kTag, 4, "Unexpected std exception, what: ", e.what());
    return false;
  }

  std::string text;
  try {
    text = keyMap.Decrypt(body);
  } catch (const std::exception& e) {
    ZLOG("COMM::_RequestAndResponse", kTag, 4, "Decryption error ", e.what());
    return false;
  }
  // The text is copied into a zero-terminated buffer. A zero byte inside the decrypted text would
  // therefore cut the caller's string short.
  reply = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(reply.get(), text.c_str(), text.size() + 1);
  return true;
}
