// The process handler against real services: the reference policy server on its fixed
// loopback port, the HTTP test server with archives made by the zip tool, installed
// tools built here with a version note (on Windows a version resource). The handler runs
// in process_handler_probe, copied beside the test CA so that the secure channel trusts
// the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/IProcessHandler.h"
#include "download/ProgressIndicator.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestLocations.h"

namespace {

using apptest::AppFolder;
using apptest::Milliseconds;
using apptest::Result;
using namespace std::chrono_literals;

const char* const kDownloadFailed = "Failed to download Zentrivo, ret: ";

class ProcessHandlerTest : public testing::Test {
 protected:
  ProcessHandlerTest() {
    const std::string probe = apptest::ProgramName("process_handler_probe");
    probe_ = folder_.Install("tests/" + probe, probe);
  }

  std::string Run(const std::vector<std::string>& operations) {
    std::vector<std::string> argv = {probe_};
    argv.insert(argv.end(), operations.begin(), operations.end());
    const testsupport::ProcessResult run = testsupport::RunProcess(argv, folder_.Environment());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
  }

  std::unique_ptr<testsupport::PolicyServer> Serve(const std::string& version, const std::string& url = "",
                                                   const std::string& hash = "") {
    return std::make_unique<testsupport::PolicyServer>(testsupport::TestCertificates(), "localhost",
                                                       apptest::PolicyAnswer(TEST_POLICY_PORT, version, url, hash));
  }

  AppFolder folder_;
  std::string probe_;
};

TEST_F(ProcessHandlerTest, CheckInstallationPausesThenLooksForTheTool) {
  std::string output = Run({"check"});
  EXPECT_EQ(Result(output, "check"), "0");
  EXPECT_GE(Milliseconds(output, "check"), 2900);

  apptest::InstallTool(folder_, "1.2.3");
  output = Run({"check"});
  EXPECT_EQ(Result(output, "check"), "1");
  EXPECT_GE(Milliseconds(output, "check"), 2900);
}

// The server's version against the installed one: an exact comparison of the texts.
TEST_F(ProcessHandlerTest, UpdateIsOfferedWhenTheVersionTextsDiffer) {
  struct Case {
    const char* installed;  // "" for no tool
    const char* server;
    const char* update;
    bool paused;  // the version read pauses 3 seconds first
  };
  const Case cases[] = {
      {"1.2.3", "1.2.3", "0", true},  {"1.2.3", "1.2.4", "1", true}, {"1.2.3", "1.2.2", "1", true},
      {"8.1.0", "8.1", "1", true},    {"1.2.3", "", "0", false},     {"", "1.2.3", "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " against " + c.server);
    if (*c.installed != '\0') apptest::InstallTool(folder_, c.installed);
    const auto server = Serve(c.server);
    const std::string output = Run({"update"});
    EXPECT_EQ(Result(output, "update"), c.update);
    if (c.paused) {
      EXPECT_GE(Milliseconds(output, "update"), 2900);
    } else {
      EXPECT_LT(Milliseconds(output, "update"), 2500);
    }
    EXPECT_EQ(server->Requests().size(), 1u);
    std::filesystem::remove(folder_.ToolPath());
  }
}

TEST_F(ProcessHandlerTest, UnreachableServerAnswersNoUpdateWithoutThePause) {
  apptest::InstallTool(folder_, "1.2.3");
  const std::string output = Run({"communicate", "update"});
  EXPECT_EQ(Result(output, "communicate"), "0");
  EXPECT_EQ(Result(output, "update"), "0");
  // The same attempts as the exchange alone, and no 3-second pause after them.
  EXPECT_LT(Milliseconds(output, "update"), Milliseconds(output, "communicate") + 1500);
  EXPECT_EQ(folder_.LogLines("Failed to communicate with the server"), 2);
}

// Download, digest, extraction and both launches, in folders whose names are not ASCII.
TEST_F(ProcessHandlerTest, RunsTheDownloadChainUpToTheInstaller) {
  folder_.UseDownloads("Téléchargements");
  folder_.UseProgramFiles("Programme (x86) ä");
  apptest::InstallTool(folder_, "1.2.3");
  testsupport::TempDir www;
  const std::string archive = apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"));
  testsupport::HttpTestServer files(www.Path());
  const auto server = Serve("2.0.0", files.Url("/file/Installer.zip"), apptest::DigestOf(archive));

  const std::string output = Run({"cancel", "progress", "communicate", "reset", "download", "finished",
                                  "progress", "hash", "unzip", "launch-installer", "check", "launch-tool"});
  EXPECT_EQ(Result(output, "progress"), "0");  // a cancel without a download does nothing
  EXPECT_EQ(Result(output, "communicate"), "1");
  EXPECT_EQ(Result(output, "download"), "1");
  EXPECT_EQ(Result(output, "finished"), "1");
  EXPECT_NE(output.find("progress=100 "), std::string::npos) << output;  // kept after the end
  EXPECT_EQ(Result(output, "hash"), "1");
  EXPECT_EQ(Result(output, "unzip"), "1");
  EXPECT_EQ(Result(output, "launch-installer"), "1");
  EXPECT_EQ(Result(output, "launch-tool"), "1");
  EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_.Marker("installer")); }, 10s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_.Marker("tool")); }, 10s));
  const auto files_left = folder_.DownloadedFiles();
  EXPECT_EQ(std::count(files_left.begin(), files_left.end(), "Installer.zip"), 0);
  EXPECT_EQ(std::count(files_left.begin(), files_left.end(), "Setup.exe"), 1);
}

// Digests that are wrong, not Base64 (too few bytes) or missing: the archive is deleted.
TEST_F(ProcessHandlerTest, ArchiveThatFailsTheDigestIsDeleted) {
  testsupport::TempDir www;
  const std::string archive = apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"));
  testsupport::WriteFile(www / "other", "other content");
  testsupport::HttpTestServer files(www.Path());
  const std::string digests[] = {apptest::DigestOf(www / "other"), "***not base64***", ""};
  int failures = 0;
  for (const std::string& digest : digests) {
    SCOPED_TRACE(digest);
    const auto server = Serve("2.0.0", files.Url("/file/Installer.zip"), digest);
    const std::string output = Run({"communicate", "download", "hash"});
    EXPECT_EQ(Result(output, "download"), "1");
    EXPECT_EQ(Result(output, "hash"), "0");
    EXPECT_TRUE(folder_.DownloadedFiles().empty());
    EXPECT_EQ(folder_.LogLines("Hash is invalid"), ++failures);
  }
}

TEST_F(ProcessHandlerTest, ArchiveThatIsNoZipFailsToUnpackAndIsRemoved) {
  testsupport::TempDir www;
  testsupport::WriteFile(www / "Broken.zip", testsupport::GeneratedBytes(100000));
  testsupport::HttpTestServer files(www.Path());
  const auto server = Serve("2.0.0", files.Url("/file/Broken.zip"), apptest::DigestOf(www / "Broken.zip"));
  const std::string output = Run({"communicate", "download", "hash", "unzip"});
  EXPECT_EQ(Result(output, "hash"), "1");
  EXPECT_EQ(Result(output, "unzip"), "0");
  EXPECT_TRUE(folder_.DownloadedFiles().empty());
  EXPECT_EQ(folder_.LogLines("Failed to Unzip"), 1);
}

// A cancel reaches the running download at once; the next download starts from a fresh
// progress record and is not cancelled by the earlier request.
TEST_F(ProcessHandlerTest, CancelStopsTheDownloadAndTheNextOneStartsAfresh) {
  testsupport::HttpTestServer files;
  // 2 MiB in 64 KiB pieces every 30 ms: about a second.
  const auto server = Serve("2.0.0", files.Url("/paced/2097152/65536/30/Installer.zip"));
  const std::string output = Run({"communicate", "cancel-download", "finished", "progress", "download", "progress"});
  const std::string cancelled = Result(output, "cancel-download");
  EXPECT_EQ(cancelled.substr(0, 2), "0 ") << cancelled;
  const int stopMs = std::stoi(cancelled.substr(cancelled.find("stop_ms=") + 8));
  EXPECT_LT(stopMs, 250) << cancelled;
  EXPECT_EQ(Result(output, "finished"), "1");
  EXPECT_EQ(Result(output, "download"), "1");
  EXPECT_NE(output.find("progress=100 "), std::string::npos) << output;
  EXPECT_EQ(folder_.LogLines(kDownloadFailed), 1);
  EXPECT_EQ(folder_.LogLines(std::string(kDownloadFailed) + "19"), 1);
}

struct HandlerRelease {
  void operator()(IProcessHandler* handler) const { handler->Release(); }
};

// The poller reads and cancels while downloads attach and retire the shared record: it
// sees either the live record or none, and every download leaves none behind.
TEST(ProcessHandlerProgress, AttachAndRetireAreSafeAgainstThePoller) {
  testsupport::TestLocations locations;
  std::unique_ptr<IProcessHandler, HandlerRelease> handler(CreateProcessHandler());
  handler->Initialize();
  std::atomic<bool> done{false};
  std::atomic<int> outOfRange{0};
  std::thread poller([&] {
    while (!done) {
      const int value = handler->GetDownloadProgress();
      if (value < 0 || value > 100) ++outOfRange;
      handler->CancelDownload();
    }
  });
  for (int i = 0; i < 300; ++i) {
    handler->ResetDownloadState();
    EXPECT_FALSE(handler->DownloadInstaller());  // no server answer: no URL
    EXPECT_TRUE(handler->IsDownloadFinished());
  }
  done = true;
  poller.join();
  EXPECT_EQ(outOfRange, 0);

  // Nothing the poller did outlives the downloads: the next record is a clean one.
  const std::shared_ptr<ProgressIndicator> next = ProgressIndicator::Acquire();
  EXPECT_FALSE(next->IsCancelRequested());
  EXPECT_EQ(next->percent, 0);
  // A download retires the record it used, so the one after it gets a fresh record.
  handler->ResetDownloadState();
  EXPECT_FALSE(handler->DownloadInstaller());
  EXPECT_NE(ProgressIndicator::Acquire(), next);
  ProgressIndicator::Retire();
}

}  // namespace
