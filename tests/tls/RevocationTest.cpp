// The revocation check of the channel against CRLs and certificates made at test time by
// the openssl CLI (tests/tls/make_test_crls.sh). The steps that read files and times run
// in this process; the whole check runs in the probe program copied into a launcher
// folder, beside the CRL files and a download program "FileDownloader.exe" of the test's
// own making.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LauncherFolder.h"
#include "tests/support/RootOnly.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowsSkip.h"
#include "tests/tls/OpenSSLMgrTestAccess.h"

namespace {

using testsupport::ProcessResult;
using testsupport::ScopedEnv;
using testsupport::TempDir;

const char kCrlUrl[] = "http://127.0.0.1:1/crl/test.crl";
#ifdef _WIN32
const char kProbe[] = "revocation_probe.exe";
#else
const char kProbe[] = "revocation_probe";
#endif
const char kFolder[] = "<folder>";  // in place of a CRL: a folder under the CRL's name

// The certificates and CRLs, made once per test program.
const std::string& Fixtures() { return testsupport::MadeOnce("tests/tls/make_test_crls.sh"); }

std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

// A log file of its own for the life of the object.
class ScopedLog {
 public:
  ScopedLog() : env_("ZENTRIVO_LOG_FILE", folder_ / "launcher.log") {}
  std::string Path() const { return folder_ / "launcher.log"; }
  int Lines(const std::string& text) const { return testsupport::CountLinesContaining(Path(), text); }

 private:
  TempDir folder_;
  ScopedEnv env_;
};

// ---- the steps, in this process -------------------------------------------------------

using AsnString = std::unique_ptr<ASN1_STRING, decltype(&ASN1_STRING_free)>;

AsnString AsnTime(int type, const std::string& text) {
  AsnString value(ASN1_STRING_type_new(type), &ASN1_STRING_free);
  ASN1_STRING_set(value.get(), text.data(), static_cast<int>(text.size()));
  return value;
}

TEST(RevocationSteps, ConvertTimeReadsUtcAndGeneralizedTimes) {
  const struct {
    int type;
    const char* text;
    std::int64_t seconds;
    bool logged;
  } cases[] = {
      {V_ASN1_UTCTIME, "491231235959Z", 2524607999, false},  // 49 is 2049
      {V_ASN1_UTCTIME, "700101000000Z", 0, false},           // 70 is 1970
      {V_ASN1_UTCTIME, "690615080910Z", 3138509350, false},
      {V_ASN1_UTCTIME, "991231235959Z", 946684799, false},
      {V_ASN1_GENERALIZEDTIME, "20600101000000Z", 2840140800, false},
      {V_ASN1_GENERALIZEDTIME, "20250301123456.789Z", 1740832496, false},  // fraction ignored
      {V_ASN1_IA5STRING, "491231235959Z", -1, false},   // another type: no valid time
      {V_ASN1_UTCTIME, "4912AB235959Z", 2521843200, true},  // the day is no number: 2049-12-00
      {V_ASN1_UTCTIME, "4912", 2521843200, true},           // ends after the month
      {V_ASN1_UTCTIME, "ZZ1231235959Z", -1, true},          // nothing read: no valid time
  };
  for (const auto& c : cases) {
    ScopedLog log;
    const AsnString time = AsnTime(c.type, c.text);
    EXPECT_EQ(OpenSSLMgrTestAccess::ConvertTime(time.get()), c.seconds) << c.text;
    EXPECT_EQ(log.Lines("OpenSSLMgr::_ConvertTime:"), c.logged ? 1 : 0) << c.text;
    EXPECT_EQ(log.Lines("std exception, what: "), c.logged ? 1 : 0) << c.text;
  }
}

TEST(RevocationSteps, OnlyADerListWithANextUpdateAheadIsValid) {
  TempDir dir;
  testsupport::MakeFolders(dir / "folder.crl");
  const struct {
    std::string path;
    bool valid;
    const char* logLine;
  } cases[] = {
      {Fixture("revoked.crl"), true, nullptr},
      {Fixture("revoked-2060.crl"), true, nullptr},  // next update as GeneralizedTime
      {Fixture("revoked-expired.crl"), false, nullptr},
      {dir / "missing.crl", false, "Failed to open the crl file, path: "},
      {Fixture("garbage.crl"), false, "CRL is not valid, path: "},
      {Fixture("revoked-pem.crl"), false, "CRL is not valid, path: "},
#ifdef _WIN32
      {dir / "folder.crl", false, "Failed to open the crl file, path: "},  // Windows opens no folder
#else
      {dir / "folder.crl", false, "CRL is not valid, path: "},
#endif
  };
  OpenSSLMgr channel;
  for (const auto& c : cases) {
    ScopedLog log;
    EXPECT_EQ(OpenSSLMgrTestAccess::CheckCrlValidation(channel, c.path), c.valid) << c.path;
    if (c.logLine != nullptr) {
      EXPECT_EQ(log.Lines(std::string(c.logLine) + c.path), 1) << c.path;
    } else {
      EXPECT_EQ(log.Lines("[4]"), 0) << c.path;
    }
  }
}

TEST(RevocationSteps, IsRevokedComparesSerialsByLengthAndBytes) {
  const struct {
    const char* cert;
    std::string crl;
    eOpenSSL_NETWORK_ERR_TYPE result;
    std::vector<const char*> logLines;
  } cases[] = {
      {"listed", Fixture("revoked.crl"), eNetRevoked, {}},
      {"unlisted", Fixture("revoked.crl"), eNetSuccess, {}},  // 10 01 00 is not 10 01
      {"listed", Fixture("long-serial.crl"), eNetSuccess, {}},
      {"unlisted", Fixture("long-serial.crl"), eNetRevoked, {}},
      {"listed", Fixture("other.crl"), eNetSuccess, {}},
      {"listed", Fixture("empty.crl"), eNetSuccess, {}},
      {"listed", Fixture("revoked-expired.crl"), eNetRevoked, {}},  // dates are not read here
      {"listed", Fixture("missing.crl"), eNetRevocationUnknown,
       {"Failed to read CRL, path: ", "Failed to get crl information"}},
      {"listed", Fixture("garbage.crl"), eNetRevocationUnknown, {"Failed to get crl information"}},
  };
  for (const auto& c : cases) {
    ScopedLog log;
    OpenSSLMgr channel;
    OpenSSLMgrTestAccess::SetServerCert(channel, Fixture(std::string(c.cert) + ".crt"));
    EXPECT_EQ(OpenSSLMgrTestAccess::IsRevoked(channel, c.crl), c.result) << c.cert << " " << c.crl;
    EXPECT_EQ(log.Lines("[4]"), static_cast<int>(c.logLines.size())) << c.cert << " " << c.crl;
    for (const char* line : c.logLines) {
      EXPECT_EQ(log.Lines(line), 1) << line;
    }
  }
}

// ---- the whole check, in the probe beside its CRL files --------------------------------

// A launcher folder holding a copy of the probe, libLogger.so and the download program.
// The download program records its arguments, copies a given file to its destination and
// ends with a given exit code; the record and the log lie outside the folder.
class LauncherFolder : public testsupport::LauncherFolder {
 public:
  LauncherFolder() {
    chmod(side_.Path().c_str(), 0777);
    Install(std::string("tests/") + kProbe);
    AddLogger();
    SetDownloader(0, "");
  }

  void SetDownloader(int exitCode, const std::string& writes) {
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + DownloaderRecord() + "'\n";
    if (!writes.empty()) script += "cp '" + writes + "' \"$2\"\n";
    script += "exit " + std::to_string(exitCode) + "\n";
    testsupport::WriteFile(*this / "FileDownloader.exe", script, 0755);
  }

  // A CRL fixture (or kFolder) beside the probe under the given name.
  void PutCrl(const std::string& name, const std::string& fixture) {
    if (fixture == kFolder) {
      testsupport::MakeFolders(*this / name);
    } else {
      testsupport::CopyFile(Fixture(fixture), *this / name);
    }
  }

  ProcessResult Check(const std::string& cert, const std::vector<std::string>& prefix = {}) const {
    std::vector<std::string> argv = prefix;
    argv.push_back(*this / kProbe);
    argv.push_back(Fixture(cert + ".crt"));
    testsupport::WriteFile(Log(), "", 0666);
    return testsupport::RunProcess(argv, {"ZENTRIVO_LOG_FILE=" + Log()});
  }

  std::string Log() const { return side_ / "launcher.log"; }
  int LogLines(const std::string& text) const { return testsupport::CountLinesContaining(Log(), text); }
  std::string DownloaderRecord() const { return side_ / "downloader-args"; }
  std::string DownloaderArgs() const { return testsupport::ReadFile(DownloaderRecord()); }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir side_;
};

// The probe's line ends in "\r\n" on Windows.
std::string ResultOf(const ProcessResult& run) {
  const std::size_t at = run.output.find("result=");
  return at == std::string::npos ? "<missing>" : run.output.substr(at + 7, run.output.find_first_of("\r\n", at) - at - 7);
}

class RevocationCheck : public testsupport::RootOnlyTest {
 protected:
  RevocationCheck() : RootOnlyTest("starting the download program in a user's session needs root") {}
};

struct RevocationCase {
  const char* what;
  const char* cert;
  std::vector<std::pair<std::string, std::string>> cached;  // file beside the launcher, fixture
  int downloaderExit;
  const char* downloaded;  // fixture the download program writes, or ""
  eOpenSSL_NETWORK_ERR_TYPE result;
  bool downloads;     // the download program ran, once, for kCrlUrl
  const char* logLine;  // written once; without one no failure is logged at all
};

// Each case in a fresh launcher folder, through the probe.
void CheckRevocationCases(const std::vector<RevocationCase>& cases) {
  for (const RevocationCase& c : cases) {
    LauncherFolder app;
    for (const auto& [name, fixture] : c.cached) app.PutCrl(name, fixture);
    app.SetDownloader(c.downloaderExit, c.downloaded[0] != '\0' ? Fixture(c.downloaded) : "");
    const std::vector<std::string> before = app.Listing();

    const ProcessResult run = app.Check(c.cert);
    EXPECT_EQ(ResultOf(run), std::to_string(c.result)) << c.what << "\n" << run.output;
    EXPECT_EQ(app.DownloaderArgs(),
              c.downloads ? std::string(kCrlUrl) + "\n" + app.Path() + "/test.crl\n" : "") << c.what;
    if (c.logLine != nullptr) {
      EXPECT_EQ(app.LogLines(c.logLine), 1) << c.what << "\n" << testsupport::ReadFile(app.Log());
    } else {
      EXPECT_EQ(app.LogLines("[4]"), 0) << c.what << "\n" << testsupport::ReadFile(app.Log());
    }
    if (!c.downloads) {
      EXPECT_EQ(app.Listing(), before) << c.what << ": no file was written";
    }
  }
}

TEST_F(RevocationCheck, UsesValidCachedLists) {
  CheckRevocationCases({
      {"no distribution points", "plain", {}, 1, "revoked.crl", eNetSuccess, false, nullptr},
      {"cached list names the serial", "listed", {{"test.crl", "revoked.crl"}}, 0, "", eNetRevoked, false, nullptr},
      {"cached list without the serial", "unlisted", {{"test.crl", "revoked.crl"}}, 0, "", eNetSuccess, false, nullptr},
      {"cached list valid until 2060", "listed", {{"test.crl", "revoked-2060.crl"}}, 0, "", eNetRevoked, false, nullptr},
      {"first of two points names the serial", "two-points", {{"first.crl", "revoked.crl"}}, 0, "",
       eNetRevoked, false, nullptr},
      {"second of two points names the serial", "two-points",
       {{"first.crl", "other.crl"}, {"second.crl", "revoked.crl"}}, 0, "", eNetRevoked, false, nullptr},
      {"two points, neither names the serial", "two-points",  // the IP name is no URL
       {{"first.crl", "other.crl"}, {"second.crl", "empty.crl"}}, 0, "", eNetSuccess, false, nullptr},
      {"name relative to the issuer", "relative", {{"test.crl", "revoked.crl"}}, 0, "", eNetRevoked, false, nullptr},
      {"DNS name without a slash", "dns-name", {{"test.crl", "revoked.crl"}}, 0, "", eNetRevoked, false, nullptr},
      {"unreadable distribution points", "broken-points", {}, 1, "revoked.crl", eNetRevocationUnknown, false,
       "Failed to read CRL distribution points of server cert"},
  });
}

TEST_F(RevocationCheck, FetchesMissingOrExpiredLists) {
  SKIP_ON_WINDOWS("Wine gives no session user token to start the download program with");
  CheckRevocationCases({
      {"expired, download fails", "listed", {{"test.crl", "revoked-expired.crl"}}, 0, "revoked.crl",
       eNetRevocationUnknown, true, "Failed to download cert revocation list, URL: http://127.0.0.1:1/crl/test.crl"},
      {"expired, download ends with 2", "listed", {{"test.crl", "revoked-expired.crl"}}, 2, "revoked.crl",
       eNetRevocationUnknown, true, "Failed to download cert revocation list, URL: "},
      {"expired, fresh list names the serial", "listed", {{"test.crl", "revoked-expired.crl"}}, 1, "revoked.crl",
       eNetRevoked, true, nullptr},
      {"expired, fresh list without the serial", "listed", {{"test.crl", "revoked-expired.crl"}}, 1, "other.crl",
       eNetSuccess, true, nullptr},
      {"missing, fresh list", "listed", {}, 1, "revoked-2060.crl", eNetRevoked, true,
       "Failed to open the crl file, path: "},
      {"expired, download reports success and writes nothing", "listed", {{"test.crl", "revoked-expired.crl"}}, 1, "",
       eNetRevocationUnknown, true, "Downloaded cert revocation list is not valid, URL: http://127.0.0.1:1/crl/test.crl"},
      {"garbage cached and downloaded", "listed", {{"test.crl", "garbage.crl"}}, 1, "garbage.crl",
       eNetRevocationUnknown, true, "Downloaded cert revocation list is not valid, URL: "},
      {"PEM cached and downloaded", "unlisted", {{"test.crl", "revoked-pem.crl"}}, 1, "revoked-pem.crl",
       eNetRevocationUnknown, true, "Downloaded cert revocation list is not valid, URL: "},
      {"a folder in the list's place", "unlisted", {{"test.crl", kFolder}}, 1, "other.crl",
       eNetRevocationUnknown, true, "Downloaded cert revocation list is not valid, URL: "},
  });
}

TEST_F(RevocationCheck, RefusesListNamesThatLeaveTheLauncherFolder) {
  for (const char* kind : {"empty", "dot", "dotdot", "backslash", "quote", "blank", "nul"}) {
    LauncherFolder app;
    app.SetDownloader(1, Fixture("other.crl"));
    const std::vector<std::string> before = app.Listing();
    const ProcessResult run = app.Check(std::string("refused-") + kind);
    EXPECT_EQ(ResultOf(run), std::to_string(eNetRevocationUnknown)) << kind << "\n" << run.output;
    EXPECT_EQ(app.LogLines("No usable CRL file name in URL: http://127.0.0.1:1/crl/"), 1) << kind;
    EXPECT_EQ(app.LogLines("[4]"), 1) << kind << ": nothing was opened";
    EXPECT_EQ(app.DownloaderArgs(), "") << kind;
    EXPECT_EQ(app.Listing(), before) << kind;
    EXPECT_FALSE(testsupport::FileExists(app.Path() + "/../escape.crl")) << kind;
  }
}

TEST_F(RevocationCheck, AnOrdinaryUserCannotStartTheDownloadAndFailsClosed) {
  SKIP_ON_WINDOWS("Wine runs every program as its one administrator");
  LauncherFolder app;
  app.PutCrl("test.crl", "revoked-expired.crl");
  app.SetDownloader(1, Fixture("other.crl"));
  const ProcessResult run =
      app.Check("listed", {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  EXPECT_EQ(ResultOf(run), std::to_string(eNetRevocationUnknown)) << run.output;
  EXPECT_EQ(app.LogLines("Failed to get user token"), 1) << testsupport::ReadFile(app.Log());
  EXPECT_EQ(app.LogLines("OpenSSLMgr::_DownloadCertRevocationList:"), 1);
  EXPECT_EQ(app.LogLines("Failed to execute process"), 1);
  EXPECT_EQ(app.LogLines("Failed to download cert revocation list, URL: "), 1);
  EXPECT_EQ(app.DownloaderArgs(), "");
}

}  // namespace
