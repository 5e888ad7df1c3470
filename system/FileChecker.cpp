/*
 * Locates the tool's executable under the 32-bit programs folder and reads major, minor and patch
 * from its version resource. CheckBinary builds the path from the known-folder lookup followed by
 * productFolder and executableName. GetVersionUptoPatchImp calls CheckBinary first, then asks for
 * the resource size, fills a buffer of that size and reads the fixed root value. The public
 * methods catch standard exceptions, log them and return false.
 */
#include "system/FileChecker.h"

#include <exception>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/Log.h"
#include "platform/file_version.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "system/strutils.h"

namespace {

constexpr const char* kTag = "InstallationChecker";

}  // namespace

bool FileChecker::CheckBinary(std::string& path) {
  try {
    std::wstring programFiles;
    // A failed lookup leaves the folder part empty, so the name then begins with the separator.
    if (platform::GetKnownFolderPath(platform::KnownFolder::ProgramFilesX86, programFiles) != 0) {
      programFiles.clear();
    }
    // The file system takes narrow names in the system code page.
    const std::wstring wide = programFiles + platform::kPathSeparator + productFolder +
                              platform::kPathSeparator + executableName;
    const std::string executable = strutils::WideToMB(wide);
    // An empty narrow name, as WideToMB gives on a failed conversion, counts as not found.
    if (!executable.empty() && std::filesystem::exists(executable)) {
      path = executable;
      return true;
    }
    path.clear();
    return false;
  } catch (const std::exception& e) {
    ZLOG("FileChecker::CheckBinary", kTag, 4, "Unexpected std exception, what: ", e.what());
    path.clear();
    return false;
  }
}

bool FileChecker::GetVersionUptoPatch(std::string& version) {
  try {
    return GetVersionUptoPatchImp(version);
  } catch (const std::exception& e) {
    ZLOG("FileChecker::GetVersionUptoPatch", kTag, 4, "Unexpected std exception, what: ",
         e.what());
    return false;
  }
}

bool FileChecker::GetVersionUptoPatchImp(std::string& version) {
  constexpr const char* kFunction = "FileChecker::GetVersionUptoPatchImp";
  std::string path;
  if (!CheckBinary(path)) return false;
  const std::wstring widePath = strutils::MBToWide(path);

  int error = 0;
  const std::uint32_t size = platform::GetFileVersionInfoSize(widePath, error);
  if (size == 0) {
    ZLOG(kFunction, kTag, 4, "Failed to get file version information size with error: 0x", error);
    return false;
  }
  std::vector<unsigned char> block(size, 0);
  if (!platform::GetFileVersionInfo(widePath, size, block.data(), error)) {
    ZLOG(kFunction, kTag, 4, "Failed to get file version information with error: 0x", error);
    return false;
  }
  platform::FixedFileInfo info;
  if (!platform::VerQueryRootValue(block.data(), size, info, error)) {
    ZLOG(kFunction, kTag, 4, "Failed to query the value with error: 0x", error);
    return false;
  }
  std::ostringstream text;
  // The high and low halves of the most significant word give major and minor, and the high half
  // of the least significant word gives patch; the build half is dropped. Example: 0x00010002 and
  // 0x00030004 give "1.2.3".
  text << (info.fileVersionMS >> 16) << '.' << (info.fileVersionMS & 0xFFFF) << '.'
       << (info.fileVersionLS >> 16);
  version = text.str();
  return true;
}
