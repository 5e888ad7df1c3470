/*
 * Checks two folder lookups on wide paths: GetModuleFolder must name the folder of the running
 * test program, and FolderOfFile must cut a path at its last separator. A root keeps its
 * separator, and a bare name or empty text gives empty text. The extra cases depend on
 * platform::kPathsHaveDrives: on drive systems both slash kinds separate, and C: is a drive root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/paths.h"
#include "system/ModuleFolder.h"
#include "system/strutils.h"
#include "tests/support/TestSupport.h"

TEST(ModuleFolder, IsTheFolderOfTheRunningProgram) {
#ifdef _WIN32
  // The test programs are built into the tests folder of the build.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(GetModuleFolder()),
                                          testsupport::BuildDir() + "/tests"))
      << strutils::WideToMB(GetModuleFolder());
#else
  char self[4096];
  // readlink does not end the text with a zero, so one byte is held back and the returned length n
  // builds the string; a failed call gives -1 and fails the test.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string path(self, static_cast<std::size_t>(n));
  EXPECT_EQ(strutils::WideToMB(GetModuleFolder()), path.substr(0, path.rfind('/')));
#endif
}

TEST(ModuleFolder, CutsAtTheLastSeparatorAndARootKeepsIts) {
  struct Case {
    std::wstring file;
    std::wstring folder;
  };
  // Example: "/zentrivo-launcher" is cut at its only slash, at index 0, but a root keeps it, so
  // "/" is expected rather than "".
  std::vector<Case> cases = {
      {L"/opt/launcher/zentrivo-launcher", L"/opt/launcher"},
      {L"/zentrivo-launcher", L"/"},
      {L"zentrivo-launcher", L""},
      {L"", L""},
  };
  if (platform::kPathsHaveDrives) {
    cases.insert(cases.end(), {
        {L"C:\\Program Files (x86)\\Orvanta\\launcher.exe", L"C:\\Program Files (x86)\\Orvanta"},
        {L"C:\\launcher.exe", L"C:\\"},
        {L"C:/launcher.exe", L"C:/"},
        {L"\\\\server\\share\\launcher.exe", L"\\\\server\\share"},
    });
  } else {
    // A backslash is a character of a name here, and "C:" no drive.
    cases.insert(cases.end(), {
        {L"/opt/a\\b/launcher", L"/opt/a\\b"},
        {L"C:\\launcher.exe", L""},
        {L"C:/launcher.exe", L"C:"},
    });
  }
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOfFile(c.file), c.folder) << strutils::WideToMB(c.file);
  }
}
