// The CA file index the channel remembers in the machine-wide registry (the value
// "Policy" of the product's key), read and written the way the system keeps it: on
// Windows in HKLM (the 32-bit view), on Linux in the file of the registry stand-in.
#pragma once

#include <cstdint>
#include <string>

namespace commtest {

class StoredPolicy {
 public:
  // registryRoot: the stand-in's folder on Linux; Windows has the one machine registry.
  explicit StoredPolicy(std::string registryRoot);

  // The key as the installer leaves it: there, without the value.
  void Prepare() const;
  // The value as text, "" when there is none.
  std::string Read() const;
  void Write(std::uint32_t value) const;
  bool Exists() const { return !Read().empty(); }
  // A mark that changes whenever the value is written again.
  std::uint64_t WriteMark() const;

 private:
  std::string KeyFolder() const;
  std::string ValueFile() const;

  std::string registryRoot_;
};

}  // namespace commtest
