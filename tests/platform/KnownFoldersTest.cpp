/*
 * Checks where each known folder lands on this platform: a fixed default, an environment variable
 * that replaces it, and for Downloads the user-dirs.dirs file under XDG_CONFIG_HOME with $HOME
 * expanded. Each table row sets only its listed variables and compares the path, converted to
 * multibyte text, with the expected one.
 */
#include <gtest/gtest.h>

#include "platform/known_folders.h"
#include "system/strutils.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;
using platform::KnownFolder;

namespace {

std::string Folder(KnownFolder folder) {
  std::wstring path;
  // A non-zero result becomes the text <error>, which matches no expected path, so a failed lookup
  // fails its row without ending the loop.
  if (platform::GetKnownFolderPath(folder, path) != 0) return "<error>";
  return strutils::WideToMB(path);
}

}  // namespace

TEST(KnownFolders, RedirectsAndDefaults) {
  TempDir home;
  // The comment line must be skipped, and the non-ASCII bytes after $HOME must survive the
  // wide-to-multibyte conversion unchanged.
  WriteFile(home / "config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/L\xc3\xa4" "dda ner\"\n");
  WriteFile(home / "absolute/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/downloads/\"\n");
  using Env = std::vector<std::pair<const char*, std::optional<std::string>>>;
  // The rows show that a trailing slash is dropped, and that a relative first entry of
  // XDG_CONFIG_DIRS gives /etc/xdg instead of the next entry.
  const struct {
    KnownFolder folder;
    Env env;
    std::string expected;
  } cases[] = {
      {KnownFolder::ProgramFilesX86, {{"ZENTRIVO_PROGRAM_FILES_X86", std::nullopt}}, "/opt"},
      {KnownFolder::ProgramFilesX86, {{"ZENTRIVO_PROGRAM_FILES_X86", "/x/pf/"}}, "/x/pf"},
      {KnownFolder::CommonAppData, {{"XDG_CONFIG_DIRS", std::nullopt}}, "/etc/xdg"},
      {KnownFolder::CommonAppData, {{"XDG_CONFIG_DIRS", "/a/xdg:/b/xdg"}}, "/a/xdg"},
      {KnownFolder::CommonAppData, {{"XDG_CONFIG_DIRS", "relative:/b"}}, "/etc/xdg"},
      {KnownFolder::Downloads, {{"XDG_DOWNLOAD_DIR", "/d/own"}}, "/d/own"},
      {KnownFolder::Downloads,
       {{"XDG_DOWNLOAD_DIR", std::nullopt}, {"HOME", home.Path()},
        {"XDG_CONFIG_HOME", home / "config"}},
       home / "L\xc3\xa4" "dda ner"},
      {KnownFolder::Downloads,
       {{"XDG_DOWNLOAD_DIR", std::nullopt}, {"HOME", home.Path()},
        {"XDG_CONFIG_HOME", home / "absolute"}},
       "/srv/downloads"},
      {KnownFolder::Downloads,
       {{"XDG_DOWNLOAD_DIR", std::nullopt}, {"HOME", home.Path()},
        {"XDG_CONFIG_HOME", home / "missing"}},
       home / "Downloads"},
  };
  for (const auto& c : cases) {
    // The guards live in this vector, so they end with each iteration and no variable carries over
    // into the next row.
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));
    EXPECT_EQ(Folder(c.folder), c.expected);
  }
}
