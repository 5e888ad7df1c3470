// A launcher folder for the tests of the application core: a program copied beside the
// test CA and libLogger.so, every location of its own, and the files a run needs (an
// installed tool with a version, an installer archive).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/LauncherFolder.h"
#include "tests/support/TestSupport.h"

namespace apptest {

// A program of the build by its name on this system ("name.exe" on Windows).
#ifdef _WIN32
inline std::string ProgramName(const std::string& name) { return name + ".exe"; }
#else
inline std::string ProgramName(const std::string& name) { return name; }
#endif

// Options of the policy server for its fixed loopback port (the address the test
// programs are built with), announcing version, url and hash.
std::vector<std::string> PolicyAnswer(int port, const std::string& version, const std::string& url,
                                      const std::string& hash);

// On Linux every location is the folder's own. Windows has the one Downloads folder,
// programs folder and registry of the Wine prefix: the folder empties the product's places
// there when made and when gone (the tests that use it take those places one at a time).
class AppFolder {
 public:
  AppFolder();
  ~AppFolder();
  AppFolder(const AppFolder&) = delete;
  AppFolder& operator=(const AppFolder&) = delete;

  const std::string& Path() const { return root_.Path(); }
  std::string Program() const { return app_.Path(); }  // the launcher's own folder
  std::string Log() const { return root_ / "launcher.log"; }
  std::string Downloads() const { return downloads_; }
  std::string DownloadFolder() const { return Downloads() + "/Orvanta_Zentrivo_Installer"; }
  std::string ProgramFiles() const { return programFiles_; }
  std::string ToolPath() const { return programFiles_ + "/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe"; }
  // The file the started tool ("tool") or installer ("installer") writes. On Windows both
  // are the shell-launch program, which writes "marker" beside itself.
  std::string Marker(const std::string& name) const;

  // Locations under another folder name (to test names outside ASCII). On Windows the
  // system's folder is pointed there in the registry for the life of the object.
  void UseProgramFiles(const std::string& name);
  void UseDownloads(const std::string& name);

  // Copies a program of the build (a path below the build folder) into the launcher
  // folder and returns its new path.
  std::string Install(const std::string& buildPath, const std::string& name) const {
    return app_.Install(buildPath, name);
  }

  // The environment that points every location here.
  std::vector<std::string> Environment() const;

  int LogLines(const std::string& text) const { return testsupport::CountLinesContaining(Log(), text); }
  // Files now in the installer's download folder, their names in UTF-8.
  std::vector<std::string> DownloadedFiles() const;

 private:
#ifdef _WIN32
  void RemoveProductPlaces() const;
#endif

  testsupport::TempDir root_;
  testsupport::LauncherFolder app_;
  std::string programFiles_;
  std::string downloads_;
#ifdef _WIN32
  std::vector<std::function<void()>> restores_;  // the redirected system folders
#endif
};

// Installs the tool: an ELF program carrying version in its package-metadata note, which
// writes marker when started; on Windows the shell-launch program with that version in
// its version resource (1.2.3 or 8.1.0, those the build makes). executable false leaves
// the execute bits off (Linux only).
void InstallTool(const AppFolder& folder, const std::string& version, bool executable = true);

// A ZIP made by the zip tool holding an installer ("Setup.exe": a shell script that writes
// marker when started, on Windows the shell-launch program), a readme and paddingBytes of
// random data; returns its path.
std::string MakeInstallerArchive(const std::string& folder, const std::string& marker,
                                 std::size_t paddingBytes = 0,
                                 const std::string& archiveName = "Installer.zip");

// Base64 of the file's SHA-256 digest, as the policy server announces it.
std::string DigestOf(const std::string& path);

// The value of "<name>=" on the probe's output line of that operation ("<missing>").
std::string Result(const std::string& output, const std::string& name);
// The "ms=" of that line, -1 when missing.
long long Milliseconds(const std::string& output, const std::string& name);

}  // namespace apptest
