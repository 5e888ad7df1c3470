// Faults as the user meets them: the real launcher, real servers on loopback, real
// archives, a real file system under the Downloads folder, real clicks. For each fault
// the test reads what the popup says (and whether it offers the download page), the log
// line that tells why, and what is left on disk; no installer may have been started. A
// launcher start costs the 3-second check, so the faults of one kind share a start and
// the policy server is started afresh, on the same port, for each of them.
// The Windows build runs the same faults under Wine, with a real Windows installer.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/e2e/LauncherSession.h"
#include "tests/app/e2e/ScreenChecks.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/RootOnly.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestCertificates.h"

namespace {

using apptest::AppFolder;
using e2e::Clock;
using e2e::LauncherSession;
using e2e::Screen;
using testsupport::FileExists;
using testsupport::PolicyServer;
using namespace std::chrono_literals;

const char kCommunicationFailed[] =
    "An error occurred while communicating with the server. Please check network connection and try again.";
const char kDownloadFailed[] =
    "An error occurred while downloading Zentrivo installer. Please check network connection and try again.";
const char kUnzipFailed[] = "An error occurred while decompressing the zip file. Please try again.";
const char kInstallerLaunchFailed[] = "An error occurred while launching Zentrivo installer. Please try again.";
const char kNoAnswer[] = "Failed to communicate with the server";
const std::string kDiskFull = std::to_string(testsupport::kDiskFullError);

// Each attempt of the policy exchange gets one second here: the five attempts and the
// pauses between them end in about seven.
const char kShortExchange[] = "ZENTRIVO_SOCKET_TIMEOUT_MS=1000";

// Setup.exe: a name made by a Windows zip tool in code page 437, and the same name as it
// lands on disk.
const char kCp437Installer[] = "Gr\x81\xe1" "e.exe";
const char kDecodedInstaller[] = "Gr\xc3\xbc\xc3\x9f" "e.exe";  // Grüße.exe

std::unique_ptr<PolicyServer> Serve(const std::string& url, const std::string& hash,
                                    const std::vector<std::string>& faults = {},
                                    const std::string& certificate = "localhost") {
  std::vector<std::string> options = apptest::PolicyAnswer(TEST_POLICY_PORT, "1.0.0", url, hash);
  options.insert(options.end(), faults.begin(), faults.end());
  return std::make_unique<PolicyServer>(testsupport::TestCertificates(), certificate, options);
}

#ifdef _WIN32
// The installer: the shell-launch program, which leaves the marker beside itself.
std::string Installer(const AppFolder&) {
  return testsupport::ReadFile(testsupport::BuildDir() + "/tests/shell_launch_marker.exe");
}
#else
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An installer that leaves the marker when it runs. Absolute paths: the launcher may run
// with a PATH that holds nothing else.
std::string Installer(const AppFolder& folder) {
  const std::string marker = folder.Marker("installer");
  return "#!/bin/sh\necho installer started > " + Quoted(marker + ".tmp") + " && /bin/mv " +
         Quoted(marker + ".tmp") + " " + Quoted(marker) + "\n";
}
#endif

struct Entry {
  std::string name;
  std::string data;  // any bytes
  int mode = 0100644;  // with the file type bits
  int system = 3;      // made on Unix; 0: MS-DOS, no Unix mode
  std::size_t zeros = 0;  // instead of data: this many zero bytes
};

struct ArchiveSpec {
  std::vector<Entry> entries;
  std::map<std::string, std::string> names = {};  // placeholder in a name: the bytes it stands for
  std::string spoilCrc = {};                      // entry whose CRC is made wrong
  double cut = 0;                                 // share of the archive kept, 0: all
};

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (const unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

// Written by Python's zipfile, then damaged as the spec asks (tests/app/e2e/make_archive.py).
void MakeArchive(const std::string& archive, const ArchiveSpec& spec) {
  Json::Value root;
  root["entries"] = Json::arrayValue;
  for (const Entry& e : spec.entries) {
    Json::Value entry;
    entry["name"] = e.name;
    entry["mode"] = e.mode;
    entry["system"] = e.system;
    if (e.zeros > 0) {
      entry["zeros"] = static_cast<Json::UInt64>(e.zeros);
    } else {
      entry["hex"] = Hex(e.data);
    }
    root["entries"].append(entry);
  }
  for (const auto& [placeholder, bytes] : spec.names) root["names"][placeholder] = Hex(bytes);
  if (!spec.spoilCrc.empty()) root["spoil_crc"] = spec.spoilCrc;
  if (spec.cut > 0) root["cut"] = spec.cut;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const testsupport::TempDir work;
  testsupport::WriteFile(work / "spec.json", Json::writeString(writer, root));
  const auto made = testsupport::RunProcess(
      {"/usr/bin/python3", testsupport::SourceDir() + "/tests/app/e2e/make_archive.py", archive, work / "spec.json"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
}

// Files left in the installer's download folder (names in UTF-8), sorted.
std::vector<std::string> Left(const AppFolder& folder) {
  std::vector<std::string> files = folder.DownloadedFiles();
  std::sort(files.begin(), files.end());
  return files;
}

// Clicks Download and waits for the error popup.
Screen FailedDownload(const LauncherSession& launcher, std::chrono::milliseconds limit = 30s) {
  launcher.Click(e2e::Button(launcher, "PanelDownload"));
  EXPECT_TRUE(launcher.WaitForShown("ErrorPopup_Download", limit)) << "no error popup";
  return launcher.Now();
}

// The popup says exactly this, with or without the download page's link.
void ExpectPopup(const Screen& screen, const std::string& message, bool link) {
  EXPECT_EQ(e2e::ErrorMessage(screen), link ? message + " Or visit" : message);
  const auto shown = screen.Link("ErrorPopup_Download");
  ASSERT_EQ(shown.has_value(), link);
  if (shown) {
    EXPECT_EQ(shown->url, std::string("https://") + buildconfig::kDownloadPageHost + "/consumer-storage/zentrivo/");
  }
}

// No installer ran: its marker does not turn up.
bool NothingStarted(const AppFolder& folder) {
  return !testsupport::WaitFor([&] { return FileExists(folder.Marker("installer")); }, 500ms);
}

class LauncherFaults : public testing::Test {
 protected:
  AppFolder folder_;
};

// A policy server that never ends its reply, or sends it a byte at a time, holds up the
// check only for the exchange's time limit: the launcher comes to its panel (Start,
// since the server could not tell of an update) and can be closed.
TEST_F(LauncherFaults, AnEndlessOrTricklingPolicyServerDoesNotHoldUpTheCheck) {
  const struct {
    std::string what;
    std::vector<std::string> fault;
  } cases[] = {
      {"endless reply", {"--endless"}},
      {"reply one byte at a time", {"--trickle", "0.05"}},  // about 20 s for the whole reply
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppFolder folder;
    apptest::InstallTool(folder, "1.2.3");
    const auto server = Serve("", "", c.fault);
    LauncherSession launcher(folder, {kShortExchange});
    ASSERT_TRUE(launcher.WaitForShown("PanelWait"));
    const Clock::time_point shown = Clock::now();
    ASSERT_TRUE(launcher.WaitForShown("PanelStart", 90s));
    // The 3-second pause, five attempts of one second and four half-second waits.
    EXPECT_LT(e2e::MillisecondsSince(shown), 20000);
    EXPECT_TRUE(launcher.WaitFor(e2e::CloseButtonEnabled, 5s));
    EXPECT_FALSE(launcher.Now().Has("ErrorPopup_CheckInstall"));
    EXPECT_EQ(folder.LogLines("Failed to receive the data"), 5);
    EXPECT_EQ(folder.LogLines(kNoAnswer), 1);
    EXPECT_EQ(server->Requests().size(), 5u);
    EXPECT_TRUE(e2e::CloseLauncher(launcher));
  }
}

// Download with a policy server that is not there or cannot be used: the communication
// error with the link, after the time limit at most; nothing is downloaded, though the
// archive the server would name is there and sound.
TEST_F(LauncherFaults, APolicyServerThatCannotBeUsedEndsDownloadInTheCommunicationError) {
  testsupport::TempDir www;
  const std::string archive = apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"));
  testsupport::HttpTestServer files(www.Path());
  const std::string url = files.Url("/file/Installer.zip");
  const std::string hash = apptest::DigestOf(archive);
  const struct {
    std::string what;
    std::vector<std::string> fault;
    std::string certificate;  // empty: no server listens
    std::string line;         // logged once per attempt
    std::size_t requests;
  } cases[] = {
      {"server not running", {}, "", "connect() Error", 0},
      {"endless reply", {"--endless"}, "localhost", "Failed to receive the data", 5},
      {"reply one byte at a time", {"--trickle", "0.05"}, "localhost", "Failed to receive the data", 5},
      {"handshake one byte at a time", {"--trickle-tcp", "0.05"}, "localhost", "SSL handshake timed out", 0},
      {"certificate of another CA", {}, "other-ca-localhost", "SSL connect Error: [20]", 0},
      {"certificate of another host", {}, "cn-extra-label", "not eq certificate common name", 0},
  };
  LauncherSession launcher(folder_, {kShortExchange});
  ASSERT_TRUE(launcher.WaitForShown("PanelDownload"));
  int failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto server = c.certificate.empty() ? nullptr : Serve(url, hash, c.fault, c.certificate);
    const int before = folder_.LogLines(c.line);
    const Clock::time_point clicked = Clock::now();
    const Screen failed = FailedDownload(launcher);
    EXPECT_LT(e2e::MillisecondsSince(clicked), 15000);
    ExpectPopup(failed, kCommunicationFailed, true);
    if (c.fault == std::vector<std::string>{"--endless"}) launcher.Screenshot("e2e_fault_endless_policy_reply");
    EXPECT_EQ(folder_.LogLines(c.line), before + 5);
    EXPECT_EQ(folder_.LogLines(kNoAnswer), ++failures);
    if (server) {
      EXPECT_EQ(server->Requests().size(), c.requests);
    }
    EXPECT_FALSE(FileExists(folder_.DownloadFolder()));  // no download was begun
    EXPECT_TRUE(NothingStarted(folder_));
    ASSERT_TRUE(e2e::DismissError(launcher, "PanelDownload"));
  }
  EXPECT_TRUE(e2e::CloseLauncher(launcher));
}

// Archives that pass their digest but must not be unpacked: the extraction error
// without the link, the archive gone, whatever came before the bad entry left in the
// folder, and no installer started, though one was unpacked. Then an installer from a
// Windows zip tool, its name in code page 437 and without Unix permission bits: it is
// started under its decoded name. On Linux such a file goes to the desktop opener: with
// none the launch error comes first.
TEST_F(LauncherFaults, ArchivesThatCannotBeUnpackedStartNothing) {
  const std::string installer = Installer(folder_);
  const std::string bulk(20000, 'r');
  const struct {
    std::string what;
    ArchiveSpec spec;
    std::string line;
    std::vector<std::string> left;
  } cases[] = {
      {"CRC of the installer that does not match",
       {{{"readme.txt", "read me"}, {"Setup.exe", installer + "#" + bulk, 0100755}}, {}, "Setup.exe"},
       "Damaged zip entry :Setup.exe",
       {"readme.txt"}},
      {"entry named like the archive",
       {{{"Setup.exe", installer, 0100755}, {"Installer.zip", "not the archive"}, {"later.exe", "l"}}},
       "Can not read zip entry :Installer.zip",
       {"Setup.exe"}},
      {"zero byte in a name",
       {{{"Setup.exe", installer, 0100755}, {"a.txtX.exe", "a"}}, {{"a.txtX.exe", std::string("a.txt\0.exe", 10)}}},
       "Can not read zip entry :a.txt\\0.exe",
       {"Setup.exe"}},
      {"archive cut in the middle",
       {{{"readme.txt", bulk}, {"Setup.exe", installer + "#" + bulk, 0100755}}, {}, "", 0.5},
       "Can not read zip archive",
       {}},
  };
  testsupport::TempDir www;
  testsupport::HttpTestServer files(www.Path());
  const std::string archive = www / "Installer.zip";
  const std::string url = files.Url("/file/Installer.zip");
#ifdef _WIN32
  LauncherSession launcher(folder_);
#else
  testsupport::TempDir openers;  // the launcher's PATH: no desktop opener at first
  LauncherSession launcher(folder_, {"PATH=" + openers.Path()});
#endif
  ASSERT_TRUE(launcher.WaitForShown("PanelDownload"));
  int failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeArchive(archive, c.spec);
    const auto server = Serve(url, apptest::DigestOf(archive));
    const int before = folder_.LogLines(c.line);
    const Screen failed = FailedDownload(launcher);
    ExpectPopup(failed, kUnzipFailed, false);
    if (failures == 0) launcher.Screenshot("e2e_fault_damaged_archive");
    EXPECT_EQ(folder_.LogLines(c.line), before + 1) << c.line;
    EXPECT_EQ(folder_.LogLines("Failed to Unzip"), ++failures);
    EXPECT_EQ(Left(folder_), c.left);
    EXPECT_TRUE(NothingStarted(folder_));
    ASSERT_TRUE(e2e::DismissError(launcher, "PanelDownload"));
  }

  MakeArchive(archive, {{{"readme.txt", "read me", 0100644, 0}, {"Gr__e.exe", installer, 0100644, 0}},
                        {{"Gr__e.exe", kCp437Installer}}});
  const auto server = Serve(url, apptest::DigestOf(archive));
#ifndef _WIN32
  const Screen failed = FailedDownload(launcher);
  ExpectPopup(failed, kInstallerLaunchFailed, false);
  EXPECT_EQ(folder_.LogLines("Faild to Execute Process. Error: 31"), 1);  // no association
  EXPECT_EQ(Left(folder_), (std::vector<std::string>{kDecodedInstaller, "readme.txt"}));
  EXPECT_TRUE(NothingStarted(folder_));
  ASSERT_TRUE(e2e::DismissError(launcher, "PanelDownload"));

  // A desktop opener that runs what it is given and tells which file that was.
  const std::string opened = folder_.Path() + "/opened";
  testsupport::WriteFile(openers / "xdg-open",
                         "#!/bin/sh\necho \"$1\" > " + Quoted(opened) + "\nexec /bin/sh \"$1\"\n", 0755);
#endif
  launcher.Click(e2e::Button(launcher, "PanelDownload"));
  const auto code = launcher.WaitExit(30s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return FileExists(folder_.Marker("installer")); }, 10s));
#ifdef _WIN32
  // The only program in the folder, so the marker beside it is its own.
  EXPECT_EQ(Left(folder_), (std::vector<std::string>{kDecodedInstaller, "marker", "readme.txt"}));
#else
  EXPECT_EQ(testsupport::ReadFile(opened), folder_.DownloadFolder() + "/" + kDecodedInstaller + "\n");
  EXPECT_EQ(Left(folder_), (std::vector<std::string>{kDecodedInstaller, "readme.txt"}));
#endif
}

// A Downloads folder that cannot take the installer: read-only, then full while the
// archive comes in, then full while it is unpacked (a small archive of 24 MiB of zeros).
// The small disk is mounted over a folder of the test that is the Downloads folder (on
// Windows the prefix's own Downloads is pointed there).
TEST_F(LauncherFaults, ADownloadsFolderThatCannotTakeTheInstaller) {
  SKIP_UNLESS_ROOT("mounting a small file system needs root");
  folder_.UseDownloads("Downloads");
  const std::string downloads = folder_.Path() + "/Downloads";
  const std::string installer = Installer(folder_);
  testsupport::TempDir www;
  const std::string big = apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"), 4 << 20, "Big.zip");
  MakeArchive(www / "Zeros.zip", {{{"Setup.exe", installer, 0100755}, {"readme.txt", "read me"},
                                   {"zeros.bin", "", 0100644, 3, 24 << 20}}});
  testsupport::HttpTestServer files(www.Path());

  std::optional<testsupport::SmallDisk> disk;
  disk.emplace(downloads, "ro,size=1m,mode=0700");
  if (!disk->Mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << disk->Error();
  LauncherSession launcher(folder_);
  ASSERT_TRUE(launcher.WaitForShown("PanelDownload"));
  {
    SCOPED_TRACE("read-only Downloads folder");
    const auto server = Serve(files.Url("/file/Big.zip"), apptest::DigestOf(big));
    ExpectPopup(FailedDownload(launcher), kDownloadFailed, true);
    EXPECT_EQ(folder_.LogLines("Failed to create temporary directory"), 1);
    EXPECT_EQ(folder_.LogLines("Failed to download Zentrivo, ret:"), 0);  // no attempt made
    EXPECT_FALSE(FileExists(folder_.DownloadFolder()));
    EXPECT_TRUE(NothingStarted(folder_));
    ASSERT_TRUE(e2e::DismissError(launcher, "PanelDownload"));
  }

  disk.reset();
  disk.emplace(downloads, "size=1m,mode=0700");
  ASSERT_TRUE(disk->Mounted());
  {
    SCOPED_TRACE("disk full during the download");
    const auto server = Serve(files.Url("/file/Big.zip"), apptest::DigestOf(big));
    const Screen failed = FailedDownload(launcher);
    ExpectPopup(failed, kDownloadFailed, true);
    launcher.Screenshot("e2e_fault_disk_full");
    EXPECT_EQ(folder_.LogLines("Failed to download Zentrivo, ret: 18"), 5);
    EXPECT_TRUE(FileExists(folder_.DownloadFolder()));
    EXPECT_EQ(Left(folder_), std::vector<std::string>{});
    EXPECT_LT(disk->UsedBytes(), 64u << 10);  // the space is given back
    EXPECT_TRUE(NothingStarted(folder_));
    ASSERT_TRUE(e2e::DismissError(launcher, "PanelDownload"));
  }
  {
    SCOPED_TRACE("disk full during the extraction");
    // Room for the archive and the installer (on Windows a real program of about a
    // megabyte), not for the zeros after them.
    disk.reset();
    disk.emplace(downloads, "size=" + std::to_string((1u << 20) + 2 * installer.size()) + ",mode=0700");
    ASSERT_TRUE(disk->Mounted());
    const auto server = Serve(files.Url("/file/Zeros.zip"), apptest::DigestOf(www / "Zeros.zip"));
    ExpectPopup(FailedDownload(launcher), kUnzipFailed, false);
    EXPECT_EQ(folder_.LogLines("Can not write zip entry :zeros.bin, error: " + kDiskFull), 1);
    EXPECT_EQ(Left(folder_), (std::vector<std::string>{"Setup.exe", "readme.txt"}));
    EXPECT_TRUE(NothingStarted(folder_));
    ASSERT_TRUE(e2e::DismissError(launcher, "PanelDownload"));
  }
  EXPECT_TRUE(e2e::CloseLauncher(launcher));
}

}  // namespace
