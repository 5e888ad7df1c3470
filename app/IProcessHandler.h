// The one facade through which the application object and the installer workflow reach
// every service: installation check, policy-server exchange, download, hash check,
// extraction and process launch. Every operation answers with a plain result; what the
// services found out is kept between calls.
#pragma once

class IProcessHandler {
 public:
  virtual ~IProcessHandler() = default;
  // Destroys the object and frees its memory.
  virtual void Release() = 0;
  // Clears all state.
  virtual void Initialize() = 0;
  // Pauses 3 seconds, then looks for the installed tool.
  virtual bool CheckInstallation() = 0;
  // The server's latest version differs from the installed one.
  virtual bool IsUpdateAvailable() = 0;
  // Asks the policy server for version, archive URL and digest.
  virtual bool Communicate() = 0;
  // Clears the download-finished flag.
  virtual void ResetDownloadState() = 0;
  // Downloads the archive (runs on a task thread).
  virtual bool DownloadInstaller() = 0;
  // The archive's digest matches the announced one; a mismatch deletes the archive.
  virtual bool CheckHash() = 0;
  // Unpacks the archive and finds the installer in it.
  virtual bool UnzipInstaller() = 0;
  // Starts the installed tool.
  virtual bool LaunchZentrivo() = 0;
  // Starts the unpacked installer.
  virtual bool LaunchInstaller() = 0;
  // The download percentage, 0 to 100; the last one read once the download has ended.
  virtual int GetDownloadProgress() = 0;
  virtual bool IsDownloadFinished() = 0;
  // Asks the running download to stop; does nothing when none runs.
  virtual void CancelDownload() = 0;
};

// A new process handler in its cleared state; the caller ends its life with Release().
IProcessHandler* CreateProcessHandler();
