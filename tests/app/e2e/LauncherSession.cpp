#include "tests/app/e2e/LauncherSession.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace e2e {
namespace {

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

// The report when it was read whole: the program ends each one with the line "end". Under
// Wine a read that meets the program replacing the file can find it empty or cut short.
std::optional<std::string> ReadWholeReport(const std::string& path) {
  const std::string text = "\n" + testsupport::ReadFile(path);
  const std::string end = "\nend\n";
  if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) return std::nullopt;
  return text.substr(1, text.size() - end.size());
}

std::vector<ShownWindow> ParseReport(const std::string& report) {
  std::vector<ShownWindow> windows;
  std::stringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 10) continue;
    ShownWindow w;
    w.path = f[0];
    w.name = f[1];
    w.shown = f[2] == "1";
    w.enabled = f[3] == "1";
    w.x = std::stoi(f[4]);
    w.y = std::stoi(f[5]);
    w.width = std::stoi(f[6]);
    w.height = std::stoi(f[7]);
    w.label = f[8];
    w.url = f[9];
    if (w.shown) windows.push_back(w);
  }
  return windows;
}

std::vector<std::string> LauncherCommand(const apptest::AppFolder& folder, const std::vector<std::string>& args) {
  // A running copy cannot be written over (ETXTBSY); an earlier session's copy is the same.
  const std::string name = apptest::ProgramName("zentrivo-launcher");
  std::string program = folder.Program() + "/" + name;
  if (!testsupport::FileExists(program)) program = folder.Install("tests/e2e/" + name, name);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The folder's locations and the window report, with the entries given in place of
// those of the same name; it starts in the folder and writes its output there.
testsupport::ChildProcess::Options LauncherOptions(const apptest::AppFolder& folder, const std::string& report,
                                                   const std::vector<std::string>& env, const std::string& name) {
  testsupport::ChildProcess::Options options;
  options.env = folder.Environment();
  options.env.push_back("ZENTRIVO_WINDOW_REPORT=" + report);
  for (const std::string& entry : env) {
    const std::string entryName = entry.substr(0, entry.find('=') + 1);
    options.env.erase(std::remove_if(options.env.begin(), options.env.end(),
                                     [&](const std::string& e) { return e.rfind(entryName, 0) == 0; }),
                      options.env.end());
    options.env.push_back(entry);
  }
  options.workingDir = folder.Path();
  options.outputFile = folder.Path() + "/" + (name.empty() ? "launcher" : name) + ".out";
  return options;
}

#ifdef _WIN32
// Wine hands the windows of a program to the X window manager unless told otherwise, and
// then waits up to two seconds at each hide for a manager that the tests' Xvfb does not
// have (a closed popup held the launcher that long). The launcher of these tests keeps
// its windows to itself, as on Windows: Wine's setting for that program, for the run.
class UnmanagedLauncherWindows : public testing::Environment {
 public:
  void SetUp() override {
    HKEY key = nullptr;
    const std::wstring driver = std::wstring(kKey) + L"\\X11 Driver";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, driver.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      throw std::runtime_error("cannot write Wine's settings of the launcher");
    }
    const wchar_t no[] = L"N";
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
    RegCloseKey(key);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\zentrivo-launcher.exe";
};

[[maybe_unused]] testing::Environment* const unmanagedLauncherWindows =
    testing::AddGlobalTestEnvironment(new UnmanagedLauncherWindows());
#endif

void RunChecked(const std::vector<std::string>& argv) {
  const testsupport::ProcessResult run = testsupport::RunProcess(argv);
  if (run.exitCode != 0) throw std::runtime_error(argv[0] + " failed: " + run.output);
}

}  // namespace

std::vector<ShownWindow> Screen::All(const std::string& className, const std::string& under) const {
  std::vector<ShownWindow> found;
  for (const ShownWindow& w : windows_) {
    if (w.Class() == className && (under.empty() || w.Under(under))) found.push_back(w);
  }
  return found;
}

std::optional<ShownWindow> Screen::Find(const std::string& className, const std::string& under) const {
  const std::vector<ShownWindow> found = All(className, under);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::string Screen::Texts(const std::string& under) const {
  std::string texts;
  for (const ShownWindow& w : windows_) {
    if (!w.Under(under) || w.label.empty()) continue;
    std::string label = w.label;
    for (std::size_t at; (at = label.find("\\n")) != std::string::npos;) label.replace(at, 2, " ");
    texts += (texts.empty() ? "" : " | ") + label;
  }
  return texts;
}

std::vector<ShownWindow> Screen::Buttons(const std::string& under) const {
  std::vector<ShownWindow> buttons = All("FlatButton", under);
  std::sort(buttons.begin(), buttons.end(), [](const ShownWindow& a, const ShownWindow& b) { return a.x < b.x; });
  return buttons;
}

std::optional<ShownWindow> Screen::Link(const std::string& under) const {
  for (const ShownWindow& w : windows_) {
    if (w.Under(under) && !w.url.empty()) return w;
  }
  return std::nullopt;
}

std::optional<ShownWindow> Screen::CloseButton() const {
  for (const ShownWindow& w : windows_) {
    if (w.Under("MainDlgHeader") && w.label == "X") return w;
  }
  return std::nullopt;
}

LauncherSession::LauncherSession(const apptest::AppFolder& folder, const std::vector<std::string>& env,
                                 const std::vector<std::string>& args, const std::string& name)
    : report_(folder.Path() + "/window-report" + (name.empty() ? "" : "-" + name)),
      launcher_(LauncherCommand(folder, args), LauncherOptions(folder, report_, env, name)) {}

Screen LauncherSession::Now() const {
  // The report once it stays the same for a moment, or the last whole one read within two
  // seconds while the program keeps changing it (a running download).
  std::optional<std::string> seen = ReadWholeReport(report_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::optional<std::string> now = ReadWholeReport(report_);
    if (!now) continue;
    if (now == seen) break;
    seen = now;
  }
  return Screen(ParseReport(seen.value_or("")));
}

bool LauncherSession::WaitFor(const std::function<bool(const Screen&)>& condition,
                              std::chrono::milliseconds limit) const {
  // Fast reads here: conditions ask what is shown, not where.
  const bool reached = testsupport::WaitFor(
      [&] {
        const std::optional<std::string> report = ReadWholeReport(report_);
        return report && condition(Screen(ParseReport(*report)));
      },
      limit);
  if (reached) return true;
  // What the program showed and said instead, for the failure's message.
  std::cerr << "The launcher did not get there within " << limit.count() << " ms. Its report:\n"
            << testsupport::ReadFile(report_) << "Its output:\n" << Output() << std::endl;
  return false;
}

bool LauncherSession::WaitForShown(const std::string& className, std::chrono::milliseconds limit) const {
  return WaitFor([&](const Screen& screen) { return screen.Has(className); }, limit);
}

void LauncherSession::Click(const ShownWindow& window) const {
  const int x = window.x + window.width / 2;
  const int y = window.y + window.height / 2;
  // A move onto the window and a little within it, so that it sees the pointer arrive
  // before the button goes down.
  RunChecked({"xdotool", "mousemove", "--sync", std::to_string(x - 2), std::to_string(y), "sleep", "0.05",
              "mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.05", "click", "1"});
}

std::optional<int> LauncherSession::WaitExit(std::chrono::milliseconds limit) { return launcher_.WaitExit(limit); }

std::string LauncherSession::Output() const { return launcher_.Output(); }

void LauncherSession::Kill() {
  if (launcher_.WaitExit(std::chrono::milliseconds(0))) return;
#ifdef _WIN32
  launcher_.Stop();  // a Windows program is ended at once (TerminateProcess)
#else
  kill(launcher_.Pid(), SIGKILL);
  launcher_.Wait();
#endif
}

void LauncherSession::Screenshot(const std::string& name) const {
  RunChecked({"import", "-window", "root", testsupport::ScreenshotFolder() + "/" + name + ".png"});
}

}  // namespace e2e
