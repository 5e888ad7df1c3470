// The table of resources compiled into the program (generated from res/ at build time).
#pragma once

#include <cstddef>

namespace platform {

struct ResourceTableEntry {
  const wchar_t* type;  // L"RCDATA" or a custom type name such as L"BINARY"
  int id;
  const unsigned char* begin;
  const unsigned char* end;
};

extern const ResourceTableEntry kResourceTable[];
extern const std::size_t kResourceTableSize;

}  // namespace platform
