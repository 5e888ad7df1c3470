#include "tests/support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <process.h>
#include <stdlib.h>

#include <atomic>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace testsupport {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The C runtime of Windows has neither mkdtemp nor setenv: its own calls instead.
std::string MakeTempFolder(const std::string& base) {
  // The counter is shared by every TempDir in the process, so process id plus counter keeps names
  // apart both within the process and between processes.
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = base + "/tmp." + std::to_string(_getpid()) + "." + std::to_string(counter++);
    // create_directory returns false when the name already exists, so the loop tries the next
    // number, giving up after 100 names.
    if (fs::create_directory(name)) return name;
  }
  throw std::runtime_error("no temporary folder");
}

// The third argument is ignored because _putenv_s always replaces an existing value.
int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
// An empty value removes the variable.
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#else
std::string MakeTempFolder(const std::string& base) {
  std::string pattern = base + "/tmp.XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer itself, so the pattern string becomes the created
  // folder's path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
#endif

}  // namespace

TempDir::TempDir() {
  const char* sandbox = std::getenv("ZENTRIVO_TEST_SANDBOX");
  // PrepareSandbox sets this variable, so folders land in the program's sandbox; without it they
  // go to /tmp.
  std::string base = sandbox != nullptr ? sandbox : "/tmp";
  fs::create_directories(base);
  path_ = MakeTempFolder(base);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The owner's rights are added back first so a test that made the folder read-only does not stop
  // remove_all; errors are dropped so the destructor never throws.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied into the optional right away, since the setenv below may invalidate
  // the pointer getenv returned.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  // A variable that existed gets its old value back; one that did not is removed again.
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line endings as they are on disk; a file that cannot be opened reads as an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content, int mode) {
  const fs::path parent = fs::path(path).parent_path();
  // Missing parent folders are created; a bare file name has an empty parent and needs none.
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  // The mode is applied after closing, so it holds whatever mode an existing file had and whatever
  // the umask is.
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // The error_code form returns false instead of throwing when the path cannot be examined.
  return fs::exists(path, ignored);
}

void MakeFolders(const std::string& path) { fs::create_directories(path); }

void CopyFile(const std::string& from, const std::string& to) {
  // An existing target is replaced; any other failure throws.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  // getline drops each newline, and a last line without one is still taken.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int CountLinesContaining(const std::string& path, const std::string& text) {
  int count = 0;
  // A line is counted once however often the text appears in it.
  for (const std::string& line : ReadLines(path)) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

void PrepareSandbox(const char* programPath) {
  // Only the file name of argv[0] is used; without one the program is called "test".
  const std::string program = fs::path(programPath != nullptr ? programPath : "test").filename().string();
  // Test runs side by side (each in a Wine session of its own, whose process ids repeat
  // the other's) name themselves, so that no two processes share a log.
  const char* shard = std::getenv("ZENTRIVO_TEST_SHARD");
  // An empty shard is treated as no shard; for example shard "2" and program /b/tests/foo_test
  // give <build>/test-sandbox/2/foo_test.
  const std::string root = std::string(ZENTRIVO_BUILD_DIR_PATH) + "/test-sandbox/" +
                           (shard != nullptr && *shard != '\0' ? std::string(shard) + "/" : std::string());
  const std::string sandbox = root + program;
  fs::create_directories(sandbox);
  // The log must stay the first entry: the Windows branch below removes variables[0].second.
  const std::pair<const char*, std::string> variables[] = {
      // One log per test process: CTest runs the tests of one program side by side.
      {"ZENTRIVO_LOG_FILE", sandbox + "/logs/launcher-" + std::to_string(getpid()) + ".log"},
      {"XDG_STATE_HOME", sandbox + "/state"},
      {"XDG_CONFIG_HOME", sandbox + "/config"},
      {"XDG_CONFIG_DIRS", sandbox + "/xdg"},
      {"XDG_DOWNLOAD_DIR", sandbox + "/Downloads"},
      {"ZENTRIVO_PROGRAM_FILES_X86", sandbox + "/ProgramFilesX86"},
      {"ZENTRIVO_REGISTRY_ROOT", sandbox + "/registry"},
      {"ZENTRIVO_OS_RELEASE", sandbox + "/os-release"},
      {"ZENTRIVO_TEST_SANDBOX", sandbox},
      {"ZENTRIVO_BUILD_DIR", ZENTRIVO_BUILD_DIR_PATH},
      {"ZENTRIVO_SOURCE_DIR", ZENTRIVO_SOURCE_DIR_PATH},
  };
  // Overwriting is on, so values inherited from the calling environment are replaced.
  for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
#ifdef _WIN32
  // Windows hands an ended process's id to the next at once (each fresh Wine session
  // starts at the same one): a log of this id is an earlier process's.
  std::error_code ignored;
  fs::remove(variables[0].second, ignored);
#endif
  // The machine's proxy settings take no part: a test that wants a proxy sets its own.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    // Both spellings are removed, since tools read lower-case and upper-case variants.
    unsetenv(name);
  }
}

static std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // Only an unset variable falls back; a set but empty value is returned as it is.
  return value != nullptr ? value : fallback;
}

// The fallbacks are relative to the working folder and matter only when PrepareSandbox did not
// run.
std::string BuildDir() { return EnvOr("ZENTRIVO_BUILD_DIR", "."); }
std::string SourceDir() { return EnvOr("ZENTRIVO_SOURCE_DIR", ".."); }
std::string LogFile() { return EnvOr("ZENTRIVO_LOG_FILE", "launcher.log"); }

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv) {
  ProcessResult result;
  // A spawn failure leaves exitCode at -1 and puts "spawn failed" in the output.
  try {
    ChildProcess::Options options;
    options.env = extraEnv;
    ChildProcess child(argv, options);
    // The output is read to the end before the exit status is collected.
    child.ReadToEnd();
    const int code = child.Wait();
    // A child ended by a signal reports -1 rather than its wait code.
    result.exitCode = child.Signalled() ? -1 : code;
    result.output = child.Output();
  } catch (const std::runtime_error&) {
    result.output = "spawn failed";
  }
  return result;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is checked before each deadline test, so even a zero limit evaluates it once;
  // between checks the thread sleeps 10 ms.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testsupport
