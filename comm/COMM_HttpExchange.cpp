// Just enough HTTP/1.1 to post one sealed body and read one reply over the secure
// channel.
#include <algorithm>
#include <sstream>

#include "app/Log.h"
#include "comm/COMM.h"
#include "platform/sockets.h"
#include "tls/OpenSSLMgr.h"

namespace {

const char kTag[] = "Communicator";

// "Connection: Close" asks the server to end the stream after one reply. The identity encoding
// rules out compressed bodies, so the reply only needs its headers removed and its chunks decoded.
std::string BuildRequest(const std::string& host, const std::string& path,
                         const std::string& body) {
  std::ostringstream request;
  request << "POST " << path << " HTTP/1.1\r\n"
          << "Content-Length: " << body.size() << "\r\n"
          << "Content-Type: application/x-www-form-urlencoded\r\n"
          << "Host: " << host << "\r\n"
          << "Accept: */*\r\n"
          << "Accept-Encoding: identity;q=1.0, *;q=0\r\n"
          << "Connection: Close\r\n"
          << "\r\n"
          << body;
  return request.str();
}

// Chunk sizes are read as hexadecimal up to the first other character (extensions
// after ";" are ignored); a line without a number counts as 0.
long ReadChunkSize(const std::string& line) {
  std::istringstream stream(line);
  int size = 0;
  if (!(stream >> std::hex >> size)) return 0;
  return size;
}

// Repeats the pattern of size line, data, CRLF. A chunk's data starts after its size line's CRLF,
// and the next size line starts two bytes after that data. A zero or unreadable size, or a missing
// line end, ends the loop and keeps what was gathered. For example, "5\r\nhello\r\n0\r\n\r\n"
// gives "hello".
std::string DecodeChunked(const std::string& rest) {
  std::string body;
  std::size_t start = 0;  // where the current size line begins
  std::size_t from = 0;   // where the search for its line end begins
  for (;;) {
    const std::size_t lineEnd = rest.find("\r\n", from);
    if (lineEnd == std::string::npos) break;
    const std::string sizeLine = rest.substr(start, lineEnd - start);
    if (sizeLine.compare(0, 2, "\r\n") == 0) break;
    const long size = ReadChunkSize(sizeLine);
    if (size <= 0) break;
    const std::size_t dataStart = lineEnd + 2;
    if (dataStart < rest.size()) body.append(rest, dataStart, static_cast<std::size_t>(size));
    start = dataStart + static_cast<std::size_t>(size) + 2;
    from = start + 1;
  }
  return body;
}

}  // namespace

// Each call has its own socket session and TLS channel, scoped to this function. The certificate
// is checked against host before anything is sent.
bool COMM::_RequestAndResponseWithSSL(const std::string& host, const std::string& path, int port,
                                      const std::string& requestBody, std::string& body) {
  platform::SocketSession sockets;
  OpenSSLMgr channel;
  if (!sockets.Started()) return false;
  if (channel.Connect(host, port) != eNetSuccess) {
    ZLOG("COMM::_RequestAndResponseWithSSL", kTag, 4, "SSL Connection Error, policy check Fail");
    return false;
  }
  if (channel.Verify_Certificate(host) != eNetSuccess) {
    ZLOG("COMM::_RequestAndResponseWithSSL", kTag, 4,
         "SSL Verify Certificate Error, policy check Fail");
    return false;
  }
  if (!channel.Send(BuildRequest(host, path, requestBody))) return false;
  std::string response;
  if (!channel.Recv(response)) return false;
  channel.Close();
  std::string extracted;
  _ExtractBodyFromResponse(response, extracted);
  body = std::move(extracted);
  return true;
}

void COMM::_ExtractBodyFromResponse(const std::string& response, std::string& body) {
  // The first blank line ends the headers, and everything after it is taken as the body.
  const std::size_t separator = response.find("\r\n\r\n");
  if (separator == std::string::npos) {
    ZLOG("COMM::_ExtractBodyFromResponse", kTag, 4, "Has no body data on response");
    return;
  }
  std::string headers = response.substr(0, separator);
  // The headers are lowercased so that "chunked" matches in any capitalisation. The word is
  // searched for anywhere in the headers, not only in Transfer-Encoding.
  std::transform(headers.begin(), headers.end(), headers.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const std::string rest = response.substr(separator + 4);
  if (headers.find("chunked") != std::string::npos) {
    body += DecodeChunked(rest);
  } else {
    body = rest;
  }
}
