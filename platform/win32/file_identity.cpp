// One file is one volume serial number and file index.
#include "platform/file_identity.h"

#include <io.h>
#include <windows.h>
#include <wx/file.h>

namespace platform {
namespace {

struct FileIndex {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
};

bool IndexOf(HANDLE handle, FileIndex& index) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  index = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

}  // namespace

bool IsSameFile(const wxFile& openFile, const std::wstring& path) {
  if (!openFile.IsOpened()) return false;
  FileIndex open;
  if (!IndexOf(reinterpret_cast<HANDLE>(_get_osfhandle(openFile.fd())), open)) return false;
  // No access asked: only the file's information is read, whoever holds it open.
  HANDLE other = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FileIndex named;
  const bool known = IndexOf(other, named);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  return known && open.volume == named.volume && open.high == named.high && open.low == named.low;
}

}  // namespace platform
