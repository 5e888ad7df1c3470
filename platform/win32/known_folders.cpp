#include "platform/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

namespace platform {
namespace {

// A Windows error wrapped in an HRESULT as its own number; other HRESULTs as they are.
int ErrorNumber(HRESULT result) {
  return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<int>(result);
}

struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

int KnownFolderPath(REFKNOWNFOLDERID id, std::wstring& path) {
  wchar_t* raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
  const std::unique_ptr<wchar_t, TaskMemFree> owned(raw);
  if (FAILED(result)) return ErrorNumber(result);
  path = owned.get();
  return 0;
}

int CommonAppDataPath(std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
  if (FAILED(result)) return ErrorNumber(result);
  path = buffer;
  return 0;
}

}  // namespace

// The shell's paths carry no trailing separator (a drive root aside).
int GetKnownFolderPath(KnownFolder folder, std::wstring& path) {
  switch (folder) {
    case KnownFolder::ProgramFilesX86:
      return KnownFolderPath(FOLDERID_ProgramFilesX86, path);
    case KnownFolder::Downloads:
      return KnownFolderPath(FOLDERID_Downloads, path);
    case KnownFolder::CommonAppData:
      return CommonAppDataPath(path);
  }
  return static_cast<int>(E_INVALIDARG);
}

}  // namespace platform
