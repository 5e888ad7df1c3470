#include "platform/resources.h"

#include <windows.h>
#undef FindResource

#include <string>

namespace platform {

bool FindResource(std::wstring_view type, int id, ResourceBytes& bytes) {
  // RCDATA is a predefined type; any other type is looked up by its name.
  const std::wstring typeName(type);
  const wchar_t* windowsType = type == kResourceTypeRcData ? RT_RCDATA : typeName.c_str();
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), windowsType);
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  bytes.data = static_cast<const unsigned char*>(data);
  bytes.size = SizeofResource(nullptr, found);
  return true;
}

}  // namespace platform
