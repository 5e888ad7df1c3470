// The Windows form of the child-process helper, for the test programs under Wine.
//
// Windows programs (names ending in ".exe": the launcher, probes) start with CreateProcessW
// and are owned through their process handle.
//
// Any other name is a Linux program (the Python servers, the shell, openssl). Wine 8 starts
// those too, but hands back no process handle and gives them /dev/null as standard
// input and output. So a Linux program runs under a shell wrapper that does the rest in
// files of a folder of its own: it writes the program's pid ("pid"), its output ("out",
// and "err" when the test keeps standard error apart) and at the end its exit status
// ("rc", written whole by rename). A standard input held open until Stop() is a pipe fed
// by the wrapper until the file "stop" appears. Stopping sends the signals with kill(1),
// itself started through Wine. Since no Linux program can see the Windows test process,
// the wrapper ends one that is still running after a ceiling (ZENTRIVO_TEST_CHILD_LIMIT
// seconds, default 900), so a crashed test leaves no server behind for long.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/OwnedHandle.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

void OwnedHandle::Reset(void* handle) {
  if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = handle;
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kWrapper[] =
    "d=$1; out=$2; input=$3; limit=$4; errors=$5; shift 5\n"
    "[ \"$errors\" = 1 ] && err=\"$d/err\" || err=$out\n"
    ": >\"$out\"\n"
    "if [ \"$input\" = 1 ]; then\n"
    "  n=0; while [ ! -e \"$d/stop\" ] && [ $n -lt $((limit * 5)) ]; do sleep 0.2; n=$((n + 1)); done | \\\n"
    "    \"$@\" >>\"$out\" 2>>\"$err\" &\n"
    "else\n"
    "  \"$@\" </dev/null >>\"$out\" 2>>\"$err\" &\n"
    "fi\n"
    "pid=$!\n"
    "echo $pid >\"$d/pid.tmp\" && mv \"$d/pid.tmp\" \"$d/pid\"\n"
    "(n=0; while kill -0 $pid && [ $n -lt \"$limit\" ]; do sleep 1; n=$((n + 1)); done\n"
    " [ $n -ge \"$limit\" ] && kill -9 $pid) 2>/dev/null &\n"
    "wait $pid; rc=$?\n"
    "echo $rc >\"$d/rc.tmp\" && mv \"$d/rc.tmp\" \"$d/rc\"\n";

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".exe";
}

// One argument quoted as the C runtime's parser (and Wine's) reads it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    line += Quoted(Wide(argument));
  }
  return line;
}

// The inherited environment with the given entries in place of those of the same name,
// as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::string>& entries) {
  std::vector<std::wstring> env;
  for (const std::string& entry : entries) env.push_back(Wide(entry));
  const std::unique_ptr<wchar_t, BOOL (*)(LPWCH)> inherited(GetEnvironmentStringsW(), FreeEnvironmentStringsW);
  for (const wchar_t* e = inherited.get(); e != nullptr && *e != L'\0'; e += wcslen(e) + 1) {
    const std::wstring entry(e);
    const std::wstring name = entry.substr(0, entry.find(L'=', 1) + 1);
    const bool replaced = std::any_of(env.begin(), env.begin() + static_cast<std::ptrdiff_t>(entries.size()),
                                      [&](const std::wstring& given) { return given.rfind(name, 0) == 0; });
    if (!replaced) env.push_back(entry);
  }
  std::wstring block;
  for (const std::wstring& entry : env) block += entry + L'\0';
  return block + L'\0';
}

void Launch(const std::vector<std::string>& argv, const std::string& workingDir,
            const std::vector<std::string>& env, STARTUPINFOW& startup, PROCESS_INFORMATION& info) {
  std::wstring line = CommandLine(argv);
  std::wstring block = EnvironmentBlock(env);
  const std::wstring folder = Wide(workingDir);
  const BOOL inherit = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, CREATE_UNICODE_ENVIRONMENT, block.data(),
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(GetLastError()));
  }
}

// A Linux program run and left to end: Wine waits only until it is forked off.
void RunLinux(const std::vector<std::string>& argv) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Launch(argv, {}, {}, startup, info);
  OwnedHandle process(info.hProcess);
  OwnedHandle thread(info.hThread);
}

OwnedHandle InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  const HANDLE file = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return OwnedHandle(file);
}

int ChildLimitSeconds() {
  const char* text = std::getenv("ZENTRIVO_TEST_CHILD_LIMIT");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 900;
}

// A Linux program is named by a path of this file system or found in PATH by the shell.
bool CanStartLinux(const std::string& program) {
  return program.find('/') == std::string::npos || fs::exists(fs::path(Wide(program)));
}

// The Linux form of a path of drive Z: (the Linux root under Wine); others stay as they are.
std::string UnixPath(const std::string& path) {
  if (path.size() < 2 || (path[0] != 'Z' && path[0] != 'z') || path[1] != ':') return path;
  std::string unix = path.substr(2);
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return unix;
}

// A fresh folder for one program's wrapper files, in the test's sandbox.
std::string MakeWrapperFolder() {
  static std::atomic<unsigned> counter{0};
  const char* sandbox = std::getenv("ZENTRIVO_TEST_SANDBOX");
  const std::string base = std::string(sandbox != nullptr ? sandbox : ".") + "/children";
  fs::create_directories(fs::path(Wide(base)));
  while (true) {
    const std::string folder =
        base + "/" + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++);
    if (fs::create_directory(fs::path(Wide(folder)))) return folder;
  }
}

std::optional<std::string> FindLine(const std::string& text, const std::string& prefix) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at, end - at);
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
    : outputFile_(options.outputFile) {
  Start(argv, options);
}

ChildProcess::~ChildProcess() {
  Stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(fs::path(Wide(folder_)), ignored);
  }
}

void ChildProcess::Start(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  folder_ = MakeWrapperFolder();
  if (EndsWithExe(argv[0])) {
    StartWindowsProgram(argv, options);
  } else {
    StartLinuxProgram(argv, options);
  }
}

std::string ChildProcess::OutputPath() const { return outputFile_.empty() ? folder_ + "/out" : outputFile_; }

void ChildProcess::StartWindowsProgram(const std::vector<std::string>& argv, const Options& options) {
  OwnedHandle output = InheritableFile(OutputPath(), GENERIC_WRITE, CREATE_ALWAYS);
  OwnedHandle errors = options.keepStderr ? InheritableFile(folder_ + "/err", GENERIC_WRITE, CREATE_ALWAYS)
                                          : OwnedHandle();
  OwnedHandle inputRead;
  if (options.inputPipe) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &security, 0)) throw std::runtime_error("pipe failed");
    inputRead.Reset(read);
    input_.Reset(write);
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  } else {
    inputRead = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead.Get();
  startup.hStdOutput = output.Get();
  startup.hStdError = errors.IsOpen() ? errors.Get() : output.Get();
  PROCESS_INFORMATION info{};
  Launch(argv, options.workingDir, options.env, startup, info);
  process_.Reset(info.hProcess);
  OwnedHandle thread(info.hThread);
  pid_ = static_cast<pid_t>(info.dwProcessId);
}

void ChildProcess::StartLinuxProgram(const std::vector<std::string>& argv, const Options& options) {
  if (!CanStartLinux(argv[0])) throw std::runtime_error("cannot start " + argv[0] + ": no such file");
  linux_ = true;
  std::vector<std::string> command = {"/bin/sh", "-c", kWrapper, "sh", UnixPath(folder_), UnixPath(OutputPath()),
                                      options.inputPipe ? "1" : "0", std::to_string(ChildLimitSeconds()),
                                      options.keepStderr ? "1" : "0"};
  command.insert(command.end(), argv.begin(), argv.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Launch(command, options.workingDir, options.env, startup, info);
  OwnedHandle process(info.hProcess);
  OwnedHandle thread(info.hThread);
  const bool started = WaitFor([this] { return FileExists(folder_ + "/pid"); }, std::chrono::seconds(20));
  if (!started) throw std::runtime_error("cannot start " + argv[0] + ": the wrapper did not report");
  pid_ = static_cast<pid_t>(std::stoll(ReadFile(folder_ + "/pid")));
}

bool ChildProcess::ReadSome(milliseconds limit) {
  std::this_thread::sleep_for(std::min(limit, milliseconds(20)));
  return !Reap(false);
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (true) {
    // Read the end before the output, so a program that wrote its line and ended is seen.
    const bool ended = Reap(false);
    if (const auto line = FindLine(Output(), prefix)) return line;
    if (ended || Clock::now() >= end) return std::nullopt;
    ReadSome(std::chrono::duration_cast<milliseconds>(end - Clock::now()));
  }
}

void ChildProcess::ReadToEnd() { Reap(true); }

std::string ChildProcess::Output() const { return ReadFile(OutputPath()); }

bool ChildProcess::Reap(bool block) {
  if (exitCode_) return true;
  if (linux_) {
    const std::string rc = folder_ + "/rc";
    if (block) {
      while (!FileExists(rc)) std::this_thread::sleep_for(milliseconds(20));
    }
    if (!FileExists(rc)) return false;
    const int status = std::stoi(ReadFile(rc));
    // The shell reports a program ended by a signal as 128 + the signal.
    signalled_ = signalled_ || status > 128;
    exitCode_ = status;
    return true;
  }
  if (!process_.IsOpen()) return false;
  if (WaitForSingleObject(process_.Get(), block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_.Get(), &code);
  exitCode_ = static_cast<int>(code);
  return true;
}

std::optional<int> ChildProcess::WaitExit(milliseconds limit) {
  WaitFor([this] { return Reap(false); }, limit);
  return exitCode_;
}

int ChildProcess::Wait() {
  Reap(true);
  return exitCode_.value_or(-1);
}

void ChildProcess::SignalLinuxProgram(const char* signal) {
  RunLinux({"/bin/kill", std::string("-") + signal, std::to_string(pid_)});
}

void ChildProcess::Stop(milliseconds grace) {
  input_.Reset();
  if (linux_) {
    WriteFile(folder_ + "/stop", "");
    if (Reap(false)) return;
    SignalLinuxProgram("TERM");
    if (WaitExit(grace)) return;
    SignalLinuxProgram("KILL");
    Reap(true);
    return;
  }
  // A Windows program has no polite request to end: it is ended at once.
  if (process_.IsOpen() && !Reap(false)) {
    TerminateProcess(process_.Get(), 137);
    signalled_ = true;
    Reap(true);
  }
}

}  // namespace testsupport
