// The launcher program as built beside the tests: a GUI program whose resource section
// holds its version (the project's) and a manifest that runs it as the invoker, per-monitor
// DPI aware, with the common controls 6.
#include <gtest/gtest.h>

#include <windows.h>
#undef GetFileVersionInfo
#undef GetFileVersionInfoSize

#include <string>
#include <vector>

#include "platform/file_version.h"
#include "platform/module_file.h"

namespace {

std::wstring LauncherPath() {
  const std::wstring self = platform::ModuleFileName();
  return self.substr(0, self.find_last_of(L'\\') + 1) + L"zentrivo-launcher.exe";
}

TEST(Win32LauncherImage, CarriesTheProjectsVersion) {
  int error = 0;
  const std::uint32_t size = platform::GetFileVersionInfoSize(LauncherPath(), error);
  ASSERT_GT(size, 0u) << error;
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(platform::GetFileVersionInfo(LauncherPath(), size, block.data(), error));
  platform::FixedFileInfo info;
  ASSERT_TRUE(platform::VerQueryRootValue(block.data(), size, info, error));
  EXPECT_EQ(info.fileVersionMS, (ZENTRIVO_VERSION_MAJOR << 16u) | ZENTRIVO_VERSION_MINOR);
  EXPECT_EQ(info.fileVersionLS, ZENTRIVO_VERSION_PATCH << 16u);
  EXPECT_EQ(info.fileType, static_cast<std::uint32_t>(VFT_APP));
}

TEST(Win32LauncherImage, CarriesItsManifest) {
  HMODULE image = LoadLibraryExW(LauncherPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const char*>(LockResource(LoadResource(image, found)));
  const std::string manifest(data, SizeofResource(image, found));
  FreeLibrary(image);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
}

}  // namespace
