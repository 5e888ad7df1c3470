// The launcher request document: which launcher and which operating system ask.
#pragma once

#include <string>

class REQ {
 public:
  explicit REQ(std::string osCaption = {}) : os(std::move(osCaption)) {}
  virtual ~REQ() = default;

  // The compact JSON text: keys in ascending order, one trailing line feed. Empty when
  // it cannot be written.
  std::string MakeJsonString() const;

  std::string os;  // UTF-8 caption of the operating system, or "n/a"
};
