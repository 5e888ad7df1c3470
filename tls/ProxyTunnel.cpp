/*
 * Carries out the CONNECT exchange. Open builds the request and sends it whole, then reads the
 * answer through _ReadLine, which counts every byte against kMaxAnswer and stops at the deadline.
 * The status line decides the outcome, and only a 2xx answer goes on to read up to the blank line
 * that ends the header.
 */
#include "tls/ProxyTunnel.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <vector>

namespace {

std::string Base64(const std::string& text) {
  // EVP_EncodeBlock writes four characters per three input bytes, rounded up, and then a NUL. For
  // "u:p" that is 4 + 1 bytes; the returned length leaves the NUL out.
  std::vector<unsigned char> encoded(4 * ((text.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  std::string result(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
  // The buffer holds the encoded credentials, so it is wiped before it is freed.
  OPENSSL_cleanse(encoded.data(), encoded.size());
  return result;
}

std::string ConnectRequest(const std::string& host, int port, const ProxyRoute& route) {
  const std::string target = host + ":" + std::to_string(port);
  std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
  if (route.hasCredentials) {
    std::string pair = route.user + ":" + route.password;
    request += "Proxy-Authorization: Basic " + Base64(pair) + "\r\n";
    OPENSSL_cleanse(pair.data(), pair.size());
  }
  // The empty line ends the request header.
  return request + "\r\n";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/<version> <three digits>[ <reason>]": the status, or -1 for anything else.
int StatusOf(const std::string& line) {
  if (line.compare(0, 5, "HTTP/") != 0) return -1;
  const std::size_t space = line.find(' ');
  // For "HTTP/1.1 200 Connection established" the space is at 8, the digits sit at 9 to 11, and
  // line[12] is ' ', which gives 200. "HTTP/1.1 2000" gives -1.
  if (space == std::string::npos || space + 4 > line.size()) return -1;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (!IsDigit(line[i])) return -1;
  }
  if (space + 4 < line.size() && line[space + 4] != ' ') return -1;
  // stoi only sees three checked digits, so it cannot throw here.
  return std::stoi(line.substr(space + 1, 3));
}

}  // namespace

ProxyTunnel::Outcome ProxyTunnel::Open(const std::string& host, int port, const ProxyRoute& route) {
  std::string request = ConnectRequest(host, port, route);
  const int sent = socket_.SendAll(request.data(), request.size(), deadline_);
  OPENSSL_cleanse(request.data(), request.size());  // it may hold the credentials
  // Any nonzero result from SendAll counts as the proxy not answering.
  if (sent != 0) return Outcome::NoAnswer;

  std::string line;
  bool tooLong = false;
  if (!_ReadLine(line, tooLong)) return tooLong ? Outcome::BadAnswer : Outcome::NoAnswer;
  status_ = StatusOf(line);
  if (status_ < 0) {
    status_ = 0;
    return Outcome::BadAnswer;
  }
  // A refusal is final whatever follows; a tunnel needs the whole header read, so that
  // the next byte is the server's.
  if (status_ < 200 || status_ > 299) return Outcome::Refused;
  do {
    // answerBytes_ keeps counting across lines, so kMaxAnswer bounds the whole header, not each
    // line.
    if (!_ReadLine(line, tooLong)) return tooLong ? Outcome::BadAnswer : Outcome::NoAnswer;
  } while (!line.empty());
  return Outcome::Open;
}

bool ProxyTunnel::_ReadLine(std::string& line, bool& tooLong) {
  line.clear();
  // A byte at a time: what follows the header belongs to the tunnel.
  for (;;) {
    if (answerBytes_ >= kMaxAnswer) {
      tooLong = true;
      return false;
    }
    char c = 0;
    std::size_t received = 0;
    // A failed receive, or one that gives no byte because the proxy closed, ends the read without
    // a line.
    if (socket_.Receive(&c, 1, received, deadline_) != 0 || received == 0) return false;
    ++answerBytes_;
    if (c == '\n') {
      // A bare LF also ends a line; only one CR right before it is dropped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line.push_back(c);
  }
}
