// The program's own resources (the stand-in for FindResource / LoadResource /
// LockResource / SizeofResource on the module). The bytes belong to the program image
// and live as long as the process; callers never free them.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr std::wstring_view kResourceTypeRcData = L"RCDATA";
inline constexpr std::wstring_view kResourceTypeBinary = L"BINARY";

struct ResourceBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Finds the resource with this type and id; false when there is none (a lookup with
// another type than the resource's finds nothing).
bool FindResource(std::wstring_view type, int id, ResourceBytes& bytes);

}  // namespace platform
