// The demo installer for Windows (packed as Setup.exe beside the demo tool,
// OrvantaZentrivo.payload): copies the tool into Program Files (x86)\Orvanta\Orvanta Zentrivo
// and appends a line to %ZENTRIVO_DEMO_DIR%\installer.log when the demo sets that folder.
// It writes nowhere else.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Empty when the known-folder lookup fails, and the installer then exits with code 1; the buffer
// is freed on either path.
std::wstring ProgramFilesX86() {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

// Folder of the running executable, meaning everything before the last backslash; the payload and
// version.txt are looked for there.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  // A value of MAX_PATH or more characters makes the call return the needed size instead, so it
  // counts as unset.
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

std::string ReadLine(const std::wstring& path) {
  std::ifstream file(path.c_str());
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring programFiles = ProgramFilesX86();
  if (programFiles.empty()) return 1;
  const std::wstring company = programFiles + L"\\Orvanta";
  const std::wstring target = company + L"\\Orvanta Zentrivo";
  // Results are ignored, since an existing folder fails harmlessly. Any real failure shows up as
  // the copy failing, with exit code 2. The company folder comes first because each call creates
  // only one level.
  CreateDirectoryW(company.c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  const std::wstring here = OwnFolder();
  const std::wstring tool = target + L"\\OrvantaZentrivo.exe";
  // FALSE lets the copy overwrite an installed tool; the payload gets its .exe name only here.
  if (!CopyFileW((here + L"\\OrvantaZentrivo.payload").c_str(), tool.c_str(), FALSE)) return 2;

  const std::wstring demo = Environment(L"ZENTRIVO_DEMO_DIR");
  if (!demo.empty()) {
    std::ofstream log((demo + L"\\installer.log").c_str(), std::ios::app);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    // The version is the first line of version.txt, without its line break, or empty when the file
    // cannot be read.
    log << stamp << " installed " << ReadLine(here + L"\\version.txt") << " into Program Files\n";
  }
  return 0;
}
