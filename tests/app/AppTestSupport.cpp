/*
 * Builds the folders and files for the application-core tests on both platforms. On Linux every
 * location is a subfolder of the temporary root and reaches the program through Environment. On
 * Windows the real programs and Downloads folders are used: they are emptied around each fixture
 * and moved by registry redirections that the destructor undoes newest first. Installed tools and
 * installer archives write a marker file when started, which tests find through Marker, and Result
 * and Milliseconds read a probe's output lines. Shell commands run through Run, which throws on a
 * nonzero exit.
 */
#include "tests/app/AppTestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include "platform/codepage.h"
#include "platform/known_folders.h"
#include "system/strutils.h"
#include "tests/comm/StoredPolicy.h"
#endif

namespace apptest {
namespace {

// Quotes a text for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote closes the quoted span, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Run(const std::string& script) {
  const testsupport::ProcessResult run = testsupport::RunProcess({"/bin/sh", "-c", script});
  // The thrown message carries the script and its output, so a failed helper command stops the
  // test with its reason.
  if (run.exitCode != 0) throw std::runtime_error(script + " failed: " + run.output);
  return run.output;
}

// Zips the installer folder's Setup.exe with a readme and some random bytes into the
// archive, with Info-ZIP as a vendor would.
std::string ZipInstaller(const testsupport::TempDir& content, const std::string& folder,
                         std::size_t paddingBytes, const std::string& archiveName) {
  testsupport::WriteFile(content / "readme.txt", "Orvanta Zentrivo test installer\n");
  const std::string archive = folder + "/" + archiveName;
  // A paddingBytes of zero still writes an empty payload.bin; -X leaves out extra file attributes
  // and -q keeps zip quiet.
  Run("cd " + Quoted(content.Path()) + " && head -c " + std::to_string(paddingBytes) +
      " /dev/urandom > payload.bin && zip -q -X " + Quoted(archive) + " Setup.exe readme.txt payload.bin");
  return archive;
}

// The line of the output that starts with "<name>=".
std::string Line(const std::string& output, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Only a line starting with the key matches, and the first such line wins: for "check" the
    // line "check=ok ms=12" gives "ok ms=12", while "rechecked=1" does not match.
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "<missing>";
}

}  // namespace

std::vector<std::string> PolicyAnswer(int port, const std::string& version, const std::string& url,
                                      const std::string& hash) {
  return {"--port", std::to_string(port), "--version", version, "--url", url,
          "--hash", hash};
}

#ifdef _WIN32
namespace {

std::string SystemFolder(platform::KnownFolder folder) {
  std::wstring path;
  // A failed lookup throws, so the fixture is never built on an unknown folder.
  if (platform::GetKnownFolderPath(folder, path) != 0) throw std::runtime_error("no system folder");
  return strutils::WideToMB(path);
}

// UTF-8 text as a narrow string the way the file system calls of the tests read it back.
std::string Local(const std::string& utf8) {
  // UTF-8 never has fewer bytes than UTF-16 has units, so a buffer of the byte count fits; the
  // returned count then trims it, and a failed conversion returns zero and leaves it empty.
  std::wstring wide(utf8.size(), L'\0');
  const int length = platform::MultiByteToWide(platform::CodePage::Utf8, utf8.data(), static_cast<int>(utf8.size()),
                                               wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  // path::string converts the wide name to the narrow encoding that the file system calls use.
  return std::filesystem::path(wide).string();
}

// A folder of the Linux side ("/work/...") as Windows names it in the registry.
std::string DrivePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // Only a rooted path gets the drive: "/work/x" becomes "Z:\work\x", while a relative path keeps
  // its backslashes and gets no drive.
  return path.compare(0, 1, "\\") == 0 ? "Z:" + path : path;
}

// Sets a text value and returns what puts the old one back (the shell reads these at
// every call, so the product's next look at the folder sees the new place).
std::function<void()> Redirect(HKEY root, const wchar_t* key, const wchar_t* name, DWORD type,
                               const std::string& folder) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &handle) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open the shell folder key");
  }
  std::vector<BYTE> old(4096);
  DWORD oldType = 0;
  DWORD oldSize = static_cast<DWORD>(old.size());
  // The old type, the old bytes and whether a value existed are kept, so the restorer can put back
  // exactly that or delete the new value.
  const bool had = RegQueryValueExW(handle, name, nullptr, &oldType, old.data(), &oldSize) == ERROR_SUCCESS;
  old.resize(had ? oldSize : 0);
  const std::wstring wide = std::filesystem::path(folder).wstring();
  RegSetValueExW(handle, name, 0, type, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  // The key stays open until the restorer runs and closes it. The name is captured as a pointer,
  // so it must outlive the restorer, as the string literals at the call sites do.
  return [handle, name, had, oldType, old] {
    if (had) {
      RegSetValueExW(handle, name, 0, oldType, old.data(), static_cast<DWORD>(old.size()));
    } else {
      RegDeleteValueW(handle, name);
    }
    RegCloseKey(handle);
  };
}

}  // namespace

AppFolder::AppFolder()
    : programFiles_(SystemFolder(platform::KnownFolder::ProgramFilesX86)),
      downloads_(SystemFolder(platform::KnownFolder::Downloads)) {
  // The CA and logger go in before the product's places are emptied and the stored policy is
  // prepared from an empty text.
  app_.AddCa();
  app_.AddLogger();
  RemoveProductPlaces();
  commtest::StoredPolicy("").Prepare();
}

AppFolder::~AppFolder() {
  RemoveProductPlaces();
  // Restorers run newest first, so if one value is redirected twice, the oldest saved value is
  // what ends up back.
  for (auto restore = restores_.rbegin(); restore != restores_.rend(); ++restore) (*restore)();
}

void AppFolder::RemoveProductPlaces() const {
  std::error_code ignored;
  // Errors are ignored so that absent folders do not fail the fixture; only the product's folder
  // under programs and the download folder are removed.
  std::filesystem::remove_all(programFiles_ + "/Orvanta", ignored);
  std::filesystem::remove_all(DownloadFolder(), ignored);
}

std::string AppFolder::Marker(const std::string& name) const {
  const std::string tool = ToolPath();
  // The tool's marker lies beside the installed executable; any other name, such as "installer",
  // uses the download folder.
  const std::string folder = name == "tool" ? tool.substr(0, tool.rfind('/')) : DownloadFolder();
  return folder + "/marker";
}

void AppFolder::UseProgramFiles(const std::string& name) {
  // programFiles_ changes before the registry does, so ToolPath and the redirected value name the
  // same folder.
  programFiles_ = DrivePath(Local(root_ / name));
  restores_.push_back(Redirect(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion",
                               L"ProgramFilesDir (x86)", REG_SZ, programFiles_));
}

void AppFolder::UseDownloads(const std::string& name) {
  downloads_ = DrivePath(Local(root_ / name));
  testsupport::MakeFolders(downloads_);
  // The shell reads the user's setting and writes what it found into its cache beside it.
  const wchar_t* const downloadsValue = L"{374DE290-123F-4565-9164-39C4925E467B}";
  // Each key gets its own restorer: the plain string goes in the cache and the expandable one in
  // the setting.
  restores_.push_back(Redirect(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               downloadsValue, REG_SZ, downloads_));
  restores_.push_back(Redirect(HKEY_CURRENT_USER,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                               downloadsValue, REG_EXPAND_SZ, downloads_));
}

std::vector<std::string> AppFolder::Environment() const { return {"ZENTRIVO_LOG_FILE=" + Log()}; }

#else
AppFolder::AppFolder()
    : programFiles_(root_ / "ProgramFilesX86"), downloads_(root_ / "Downloads") {
  testsupport::MakeFolders(downloads_);
  testsupport::MakeFolders(root_ / "config-dirs");
  testsupport::MakeFolders(root_ / "registry/SOFTWARE/Orvanta Zentrivo");
  // The launchers of one folder are one user's: they share a runtime folder, and only
  // they (a launcher refuses a runtime folder that others may enter).
  testsupport::MakeFolders(root_ / "runtime");
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  // A fixed os-release file, which the program reads through ZENTRIVO_OS_RELEASE.
  testsupport::WriteFile(root_ / "os-release",
                         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  app_.AddCa();
  app_.AddLogger();
}

AppFolder::~AppFolder() = default;

std::string AppFolder::Marker(const std::string& name) const { return root_ / ("marker-" + name); }

// Only the stored folder changes; the program learns of it through Environment, so Environment
// must be read after this call.
void AppFolder::UseProgramFiles(const std::string& name) { programFiles_ = root_ / name; }

void AppFolder::UseDownloads(const std::string& name) {
  downloads_ = root_ / name;
  testsupport::MakeFolders(downloads_);
}

std::vector<std::string> AppFolder::Environment() const {
  // Every location the Linux program looks up points into root_; the config-home and state folders
  // are named here but not made.
  return {"ZENTRIVO_LOG_FILE=" + Log(),
          "XDG_DOWNLOAD_DIR=" + downloads_,
          "ZENTRIVO_PROGRAM_FILES_X86=" + programFiles_,
          "XDG_CONFIG_DIRS=" + root_ / "config-dirs",
          "XDG_CONFIG_HOME=" + root_ / "config",
          "XDG_STATE_HOME=" + root_ / "state",
          "ZENTRIVO_REGISTRY_ROOT=" + root_ / "registry",
          "ZENTRIVO_OS_RELEASE=" + root_ / "os-release",
          "XDG_RUNTIME_DIR=" + root_ / "runtime"};
}

#endif

std::vector<std::string> AppFolder::DownloadedFiles() const {
  std::vector<std::string> files;
  std::error_code ignored;
  // With the error code, a missing download folder ends the loop at once and gives an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(DownloadFolder(), ignored)) {
    files.push_back(entry.path().filename().u8string());
  }
  return files;
}

#ifdef _WIN32
// The executable flag is ignored here; the tool is a prebuilt program of that version, copied over
// any earlier one.
void InstallTool(const AppFolder& folder, const std::string& version, bool) {
  const std::string tool = folder.ToolPath();
  testsupport::MakeFolders(tool.substr(0, tool.rfind('/')));
  std::filesystem::copy_file(testsupport::BuildDir() + "/tests/tool-" + version + ".exe", tool,
                             std::filesystem::copy_options::overwrite_existing);
}

std::string MakeInstallerArchive(const std::string& folder, const std::string&, std::size_t paddingBytes,
                                 const std::string& archiveName) {
  testsupport::TempDir content;
  // The Windows installer is the prebuilt shell-launch program, so the marker argument is unused.
  std::filesystem::copy_file(testsupport::BuildDir() + "/tests/shell_launch_marker.exe", content / "Setup.exe");
  return ZipInstaller(content, folder, paddingBytes, archiveName);
}

#else
void InstallTool(const AppFolder& folder, const std::string& version, bool executable) {
  testsupport::TempDir work;
  const std::string marker = folder.Marker("tool");
  // The generated program writes marker.tmp and renames it, so a test that sees the marker sees it
  // whole; its exit status is nonzero when either step fails.
  testsupport::WriteFile(work / "tool.c",
                         "#include <stdio.h>\n"
                         "int main(void) {\n"
                         "  FILE* f = fopen(\"" + marker + ".tmp\", \"w\");\n"
                         "  if (!f) return 1;\n"
                         "  fputs(\"tool started\\n\", f);\n"
                         "  fclose(f);\n"
                         "  return rename(\"" + marker + ".tmp\", \"" + marker + "\") != 0;\n"
                         "}\n");
  const std::string tool = folder.ToolPath();
  testsupport::MakeFolders(std::filesystem::path(tool).parent_path().string());
  // The linker's package-metadata option stores the version as a JSON note; with executable false,
  // chmod 0644 clears every execute bit after the build.
  Run("cc -o " + Quoted(tool) + " " + Quoted(work / "tool.c") +
      " -Xlinker --package-metadata=" +
      Quoted("{\"type\":\"deb\",\"name\":\"zentrivo\",\"version\":\"" + version + "\"}") +
      (executable ? "" : " && chmod 0644 " + Quoted(tool)));
}

std::string MakeInstallerArchive(const std::string& folder, const std::string& marker,
                                 std::size_t paddingBytes, const std::string& archiveName) {
  testsupport::TempDir content;
  // Mode 0755 makes the script runnable; like the tool, it writes a temporary file and moves it
  // onto the marker.
  testsupport::WriteFile(content / "Setup.exe",
                         "#!/bin/sh\necho \"installer started\" > " + Quoted(marker + ".tmp") +
                             " && mv " + Quoted(marker + ".tmp") + " " + Quoted(marker) + "\n",
                         0755);
  return ZipInstaller(content, folder, paddingBytes, archiveName);
}

#endif

std::string DigestOf(const std::string& path) {
  // base64 -w0 gives one unwrapped line, and the loop then trims any trailing line ends from the
  // output.
  std::string digest = Run("openssl dgst -sha256 -binary " + Quoted(path) + " | base64 -w0");
  while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
  return digest;
}

std::string Result(const std::string& output, const std::string& name) {
  const std::string line = Line(output, name);
  // Without " ms=", find returns npos and the whole value, or "<missing>", comes back.
  return line.substr(0, line.find(" ms="));
}

long long Milliseconds(const std::string& output, const std::string& name) {
  const std::string line = Line(output, name);
  const std::size_t at = line.find(" ms=");
  // The 4 skips " ms=": "ok ms=12" gives 12, and stoll throws when no digits follow.
  return at == std::string::npos ? -1 : std::stoll(line.substr(at + 4));
}

}  // namespace apptest
