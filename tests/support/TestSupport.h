// Helpers shared by the tests: temporary folders, environment overrides, file access and
// child processes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the test's sandbox (or /tmp), removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, int mode = 0644);
bool FileExists(const std::string& path);
void MakeFolders(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);
std::vector<std::string> ReadLines(const std::string& path);
// Number of lines of the file that contain the text.
int CountLinesContaining(const std::string& path, const std::string& text);

// Redirects every location the program uses into a sandbox folder of this test program
// under the build folder (build/test-sandbox/<program>, or build/test-sandbox/<shard>/<program>
// when ZENTRIVO_TEST_SHARD names one of several runs side by side), and points the log
// there (one file per test process, logs/launcher-<pid>.log):
//   ZENTRIVO_LOG_FILE, XDG_STATE_HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DOWNLOAD_DIR,
//   ZENTRIVO_PROGRAM_FILES_X86, ZENTRIVO_REGISTRY_ROOT, ZENTRIVO_OS_RELEASE,
//   plus ZENTRIVO_TEST_SANDBOX, ZENTRIVO_BUILD_DIR and ZENTRIVO_SOURCE_DIR for the tests.
// Called by the test mains before anything else.
void PrepareSandbox(const char* programPath);

// Folders of the build and the sources, and the log file of this test program.
std::string BuildDir();
std::string SourceDir();
std::string LogFile();

struct ProcessResult {
  int exitCode = -1;  // -1 when the program did not end normally
  std::string output;  // standard output and standard error together
};
// Runs a program with arguments (no shell) and waits for it; extraEnv entries
// ("NAME=value") replace inherited variables of the same name.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {});

// Polls the condition until it holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace testsupport
