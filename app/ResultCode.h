// The user-visible failure kinds of a request and the sentence shown for each.
#pragma once

#include <string>

enum ResultCode : int {
  NoFailure = 0,
  CommunicationFailed = 1,
  NetworkSettingsFailed = 2,
  ServerAuthenticationFailed = 3,
  DownloadFailed = 4,
  UnzipFailed = 5,
  InstallerLaunchFailed = 6,
  InstallationCheckFailed = 7,
  InvalidDownloadedFile = 8,
  InstallerDownloadFailed = 9,
  LaunchFailed = 10,
};

// The message of a code; empty for 0 and for codes without a message, "ERROR" when the
// lookup itself fails.
std::wstring GetResultMessage(int code);
