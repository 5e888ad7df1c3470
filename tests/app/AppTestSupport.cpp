#include "tests/app/AppTestSupport.h"

#include <filesystem>
#include <stdexcept>

namespace apptest {
namespace {

// Quotes a text for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Run(const std::string& script) {
  const testsupport::ProcessResult run = testsupport::RunProcess({"/bin/sh", "-c", script});
  if (run.exitCode != 0) throw std::runtime_error(script + " failed: " + run.output);
  return run.output;
}

// The line of the output that starts with "<name>=".
std::string Line(const std::string& output, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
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

AppFolder::AppFolder()
    : programFiles_(root_ / "ProgramFilesX86"), downloads_(root_ / "Downloads") {
  testsupport::MakeFolders(downloads_);
  testsupport::MakeFolders(root_ / "config-dirs");
  testsupport::MakeFolders(root_ / "registry/SOFTWARE/Orvanta Zentrivo");
  testsupport::WriteFile(root_ / "os-release",
                         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  app_.AddCa();
  app_.AddLogger();
}

void AppFolder::UseProgramFiles(const std::string& name) { programFiles_ = root_ / name; }

void AppFolder::UseDownloads(const std::string& name) {
  downloads_ = root_ / name;
  testsupport::MakeFolders(downloads_);
}

std::vector<std::string> AppFolder::Environment() const {
  return {"ZENTRIVO_LOG_FILE=" + Log(),
          "XDG_DOWNLOAD_DIR=" + downloads_,
          "ZENTRIVO_PROGRAM_FILES_X86=" + programFiles_,
          "XDG_CONFIG_DIRS=" + root_ / "config-dirs",
          "XDG_CONFIG_HOME=" + root_ / "config",
          "XDG_STATE_HOME=" + root_ / "state",
          "ZENTRIVO_REGISTRY_ROOT=" + root_ / "registry",
          "ZENTRIVO_OS_RELEASE=" + root_ / "os-release"};
}

std::vector<std::string> AppFolder::DownloadedFiles() const {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(DownloadFolder(), ignored)) {
    files.push_back(entry.path().filename().string());
  }
  return files;
}

void InstallTool(const AppFolder& folder, const std::string& version, bool executable) {
  testsupport::TempDir work;
  const std::string marker = folder.Marker("tool");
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
  Run("cc -o " + Quoted(tool) + " " + Quoted(work / "tool.c") +
      " -Xlinker --package-metadata=" +
      Quoted("{\"type\":\"deb\",\"name\":\"zentrivo\",\"version\":\"" + version + "\"}") +
      (executable ? "" : " && chmod 0644 " + Quoted(tool)));
}

std::string MakeInstallerArchive(const std::string& folder, const std::string& marker,
                                 std::size_t paddingBytes, const std::string& archiveName) {
  testsupport::TempDir content;
  testsupport::WriteFile(content / "Setup.exe",
                         "#!/bin/sh\necho \"installer started\" > " + Quoted(marker + ".tmp") +
                             " && mv " + Quoted(marker + ".tmp") + " " + Quoted(marker) + "\n",
                         0755);
  testsupport::WriteFile(content / "readme.txt", "Orvanta Zentrivo test installer\n");
  const std::string archive = folder + "/" + archiveName;
  Run("cd " + Quoted(content.Path()) + " && head -c " + std::to_string(paddingBytes) +
      " /dev/urandom > payload.bin && zip -q -X " + Quoted(archive) + " Setup.exe readme.txt payload.bin");
  return archive;
}

std::string DigestOf(const std::string& path) {
  std::string digest = Run("openssl dgst -sha256 -binary " + Quoted(path) + " | base64 -w0");
  while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
  return digest;
}

std::string Result(const std::string& output, const std::string& name) {
  const std::string line = Line(output, name);
  return line.substr(0, line.find(" ms="));
}

long long Milliseconds(const std::string& output, const std::string& name) {
  const std::string line = Line(output, name);
  const std::size_t at = line.find(" ms=");
  return at == std::string::npos ? -1 : std::stoll(line.substr(at + 4));
}

}  // namespace apptest
