// The policy server's reply, from the raw bytes after the TLS channel to the response
// document. The first byte picks where the input enters:
//   0  a raw HTTP reply: framing and chunked coding, unsealing, then the document
//   1  a sealed body: Base64 and the AES unseal, then the document
//   2  the unsealed text: the response document alone
//   3  a plain text that is sealed and unsealed again, then read as the document
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/Base64.h"
#include "comm/COMM.h"
#include "comm/KeyMap.h"
#include "comm/RESP.h"

namespace {

class ReplyReader : public COMM {
 public:
  using COMM::_ExtractBodyFromResponse;
};

const KeyMap& Keys() {
  static const KeyMap keys = [] {
    KeyMap made;
    made.keyTable = KeyMap::_InitKeyMap();
    made.blockSize = 16;
    return made;
  }();
  return keys;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// The reply cycle reads the unsealed text up to its first zero byte.
void ReadDocument(const std::string& unsealed) {
  RESP response;
  response.Parse(std::string(unsealed.c_str()));
}

void Unseal(const std::string& body) {
  const std::string unsealed = Keys().Decrypt(body);
  Check(unsealed.size() % 16 == 0, "an unsealed text is whole blocks");
  Check(unsealed.size() <= body.size(), "unsealing never grows the text");
  ReadDocument(unsealed);
}

void RawReply(const std::string& reply) {
  std::string body;
  ReplyReader::_ExtractBodyFromResponse(reply, body);
  Check(body.size() <= reply.size(), "the body is a part of the reply");
  Unseal(body);
}

void RoundTrip(const std::string& text) {
  const std::string sealed = Keys().Encrypt(text);
  const std::string unsealed = Keys().Decrypt(sealed);
  // Sealing pads with blanks to whole blocks; an empty text stays empty.
  Check(unsealed.compare(0, text.size(), text) == 0, "unsealing gives back the text");
  Check(unsealed.find_first_not_of(' ', text.size()) == std::string::npos,
        "only blanks follow the text");
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  Check(Base64Decode(Base64Encode(bytes)) == bytes, "Base64 gives back the bytes");
  ReadDocument(unsealed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      RawReply(text);
      break;
    case 1:
      Unseal(text);
      break;
    case 2:
      ReadDocument(text);
      break;
    default:
      RoundTrip(text);
      break;
  }
  return 0;
}
