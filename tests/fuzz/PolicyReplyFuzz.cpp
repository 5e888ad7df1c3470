// One libFuzzer entry for the readers of outside input: the first byte picks the reader
// (reply body extraction with chunked decoding, Base64Decode, RESP::Parse, ParseUrl).
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/Base64.h"
#include "comm/COMM.h"
#include "comm/RESP.h"
#include "comm/UrlParts.h"

namespace {

class FuzzCOMM : public COMM {
 public:
  using COMM::_ExtractBodyFromResponse;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      std::string body;
      FuzzCOMM::_ExtractBodyFromResponse(text, body);
      break;
    }
    case 1:
      Base64Decode(text);
      break;
    case 2: {
      RESP response;
      response.Parse(text);
      break;
    }
    default: {
      UrlParts parts;
      parts.ParseUrl(text);
      break;
    }
  }
  return 0;
}
