/*
 * Maps each user-visible failure code to its sentence through one table that is built once and
 * kept for the life of the process. GetResultMessage is the only way in, and it never lets an
 * exception reach its caller.
 */
#include "app/ResultCode.h"

#include <exception>
#include <map>

namespace {

// A function-local static is built on its first call, and that construction is thread-safe.
// Callers get a reference, so no lookup copies the table.
const std::map<int, std::wstring>& MessageTable() {
  static const std::map<int, std::wstring> table = {
      {CommunicationFailed,
       L"An error occurred while communicating with the server. Please check network "
       L"connection and try again."},
      {NetworkSettingsFailed,
       L"An error occurred while trying to communicate with the server. Please check proxy "
       L"or other network settings and try again."},
      {ServerAuthenticationFailed, L"The server authentication failed"},
      {DownloadFailed,
       L"An error occurred while downloading Zentrivo installer. Please check network "
       L"connection and try again."},
      {UnzipFailed, L"An error occurred while decompressing the zip file. Please try again."},
      {InstallerLaunchFailed,
       L"An error occurred while launching Zentrivo installer. Please try again."},
      {InstallationCheckFailed,
       L"An error occurred while trying to check whether Zentrivo has been installed in your "
       L"PC. Please try again."},
      {InvalidDownloadedFile, L"The downloaded file is invalid."},
      {InstallerDownloadFailed, L"An error occurred while trying to download Zentrivo installer."},
      {LaunchFailed, L"An error occurred while trying to Launch."},
  };
  return table;
}

// Built before main runs, so the table exists before any window asks for it.
const auto& builtAtStart = MessageTable();

}  // namespace

std::wstring GetResultMessage(int code) {
  try {
    const auto& table = MessageTable();
    const auto found = table.find(code);
    // A code that is not in the table, such as NoFailure (0) or 11, gives an empty string.
    return found != table.end() ? found->second : std::wstring();
  } catch (const std::exception&) {
    return L"ERROR";
  }
}
