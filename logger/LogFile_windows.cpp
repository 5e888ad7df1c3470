// The log file is %ZENTRIVO_LOG_FILE%, else %LOCALAPPDATA%\Orvanta\Orvanta Zentrivo\launcher.log.
// Every line goes out in one WriteFile on a handle opened for appending only, which
// Windows positions at the end for each write.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "logger/LogFile.h"

namespace logfile {
namespace {

// The deleter lets unique_ptr<void> own a Win32 handle. Null means no handle, so
// INVALID_HANDLE_VALUE has to be turned into null before it is wrapped.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// An unset variable and an empty one both give an empty string.
std::wstring Environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

// The explicit path is used as given. Without LOCALAPPDATA the result is empty, and Append then
// writes nothing.
std::wstring LogFilePath() {
  const std::wstring explicitPath = Environment(L"ZENTRIVO_LOG_FILE");
  if (!explicitPath.empty()) return explicitPath;
  const std::wstring local = Environment(L"LOCALAPPDATA");
  if (local.empty()) return {};
  return local + L"\\Orvanta\\Orvanta Zentrivo\\launcher.log";
}

// The search starts at index 3, which skips a drive root such as "C:\". Each prefix ending before
// a '\' or '/' is created, and errors are ignored. Example: "C:\a\b\x.log" creates "C:\a" and then
// "C:\a\b".
void MakeFolders(const std::wstring& filePath) {
  for (std::size_t pos = filePath.find_first_of(L"\\/", 3); pos != std::wstring::npos;
       pos = filePath.find_first_of(L"\\/", pos + 1)) {
    CreateDirectoryW(filePath.substr(0, pos).c_str(), nullptr);
  }
}

// Asking for FILE_APPEND_DATA alone places every write at the end of the file. OPEN_ALWAYS creates
// a missing file, and the share flags let other processes keep the file open at the same time.
UniqueHandle OpenForAppend(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

}  // namespace

// localtime_s takes the target first, the reverse of localtime_r; the tm is zeroed in case the
// call fails.
std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_s(&local, &moment);
  return local;
}

void Append(const std::string& text) {
  const std::wstring path = LogFilePath();
  if (path.empty()) return;
  UniqueHandle file = OpenForAppend(path);
  // ERROR_PATH_NOT_FOUND means a folder is missing, so the folders are made and the open is tried
  // once more.
  if (!file && GetLastError() == ERROR_PATH_NOT_FOUND) {
    MakeFolders(path);
    file = OpenForAppend(path);
  }
  if (!file) return;
  std::size_t done = 0;
  // Partial writes are continued. A failed WriteFile or one that writes zero bytes drops the rest
  // of the line.
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(text.size() - done);
    if (!WriteFile(file.get(), text.data() + done, chunk, &written, nullptr) || written == 0) break;
    done += written;
  }
}

}  // namespace logfile
