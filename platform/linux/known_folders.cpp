/*
 * Maps each KnownFolder value to a Linux path and returns it as a wide string. The path comes from
 * an environment variable, the passwd entry, the xdg-user-dirs file or a fixed fallback. Trailing
 * slashes are trimmed so callers can append components. GetKnownFolderPath returns ENOENT when no
 * path was found and EILSEQ when the path does not convert.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/codepage.h"

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // The passwd entry is consulted only when HOME is unset or empty.
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// A lone "/" is kept intact: "/a//" becomes "/a", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" as xdg-user-dirs writes it: an absolute path or
// one starting with $HOME/; anything else is ignored, as xdg-user-dir does.
std::string DownloadFolderFromUserDirs(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, so the file is read from <home>/.config/user-dirs.dirs.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOWNLOAD_DIR=";
  // A file that cannot be opened yields no lines, so the result is empty.
  while (std::getline(file, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // Only double-quoted values are accepted, and text after the closing quote is dropped.
    if (value.size() < 2 || value.front() != '"') continue;
    const std::size_t close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    // With home "/home/a", "$HOME/Downloads" becomes "/home/a/Downloads".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // The first line whose value expands to an absolute path wins, and later lines are not read.
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
  }
  return {};
}

std::string DownloadsFolder() {
  const std::string direct = Env("XDG_DOWNLOAD_DIR");
  if (!direct.empty() && direct[0] == '/') return WithoutTrailingSlash(direct);
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  const std::string fromUserDirs = DownloadFolderFromUserDirs(home);
  // With HOME "/home/a/" and no usable user-dirs entry, the result is "/home/a/Downloads".
  return fromUserDirs.empty() ? WithoutTrailingSlash(home) + "/Downloads" : fromUserDirs;
}

std::string CommonAppDataFolder() {
  const std::string dirs = Env("XDG_CONFIG_DIRS");
  // With no colon, find returns npos and substr takes the whole string; "/x:/y" yields "/x".
  const std::string first = dirs.substr(0, dirs.find(':'));
  return !first.empty() && first[0] == '/' ? WithoutTrailingSlash(first) : "/etc/xdg";
}

std::string ProgramFilesX86Folder() {
  const std::string redirect = Env("ZENTRIVO_PROGRAM_FILES_X86");
  // Unlike the other variables, this redirect is used even when it is relative.
  return !redirect.empty() ? WithoutTrailingSlash(redirect) : "/opt";
}

}  // namespace

int GetKnownFolderPath(KnownFolder folder, std::wstring& path) {
  std::string narrow;
  switch (folder) {
    case KnownFolder::ProgramFilesX86:
      narrow = ProgramFilesX86Folder();
      break;
    case KnownFolder::Downloads:
      narrow = DownloadsFolder();
      break;
    case KnownFolder::CommonAppData:
      narrow = CommonAppDataFolder();
      break;
  }
  // An enum value without a case also leaves narrow empty and ends here.
  if (narrow.empty()) return ENOENT;
  path = AnsiToWide(narrow);
  return path.empty() ? EILSEQ : 0;
}

}  // namespace platform
