// Logger.dll, loaded as the launcher loads it: each call appends one UTF-8 line to the
// file named by ZENTRIVO_LOG_FILE, creating its folders, and keeps line breaks escaped.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "logger/ILogger.h"
#include "platform/dynamic_library.h"

namespace {

// Unique per process and per millisecond tick, so a folder left by an earlier run is not reused;
// the folder is not created here, which leaves creating it and its "deeper" child to the logger.
std::wstring FreshFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"zentrivo-logger-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount64());
}

// Raw bytes, with no newline translation; a file that cannot be opened yields an empty string,
// which then fails the find below.
std::string ReadAll(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(Win32Logger, AppendsOneUtf8LinePerCallCreatingTheFolders) {
  const std::wstring folder = FreshFolder();
  const std::wstring path = folder + L"\\deeper\\launcher.log";
  // Set before the library is loaded, so the variable is already in this process's environment
  // however early the logger reads it.
  ASSERT_EQ(_wputenv_s(L"ZENTRIVO_LOG_FILE", path.c_str()), 0);

  platform::DynamicLibrary library = platform::DynamicLibrary::Load("Logger");
  ASSERT_TRUE(library.IsLoaded());
  auto getLogger = reinterpret_cast<GetLoggerFunction>(library.Symbol("GetLogger"));
  ASSERT_NE(getLogger, nullptr);
  ILogger* logger = nullptr;
  getLogger(&logger);
  ASSERT_NE(logger, nullptr);
  // The embedded newline must come out as a backslash followed by n, so each call still writes
  // exactly one line.
  logger->Log(12, L"Component::Step", L"Tag", 4, L"caf\u00E9\nnext");
  logger->Log(13, L"Component::Step", L"Tag", 2, L"second");

  const std::string text = ReadAll(path);
  const std::string first = " [4] Tag Component::Step:12 caf\xC3\xA9\\nnext\n";
  const std::string second = " [2] Tag Component::Step:13 second\n";
  const std::size_t firstAt = text.find(first);
  ASSERT_NE(firstAt, std::string::npos) << text;
  // Each line starts with a 23-character timestamp, so the size check below is 2 * 23 plus both
  // expected tails, which leaves room for nothing else in the file.
  EXPECT_EQ(firstAt, 23u) << text;  // "YYYY-MM-DD hh:mm:ss.mmm"
  EXPECT_EQ(text.substr(text.size() - second.size()), second);
  EXPECT_EQ(text.size(), 2 * 23 + first.size() + second.size());

  // Removed in reverse order of creation, because RemoveDirectoryW only removes an empty folder.
  _wputenv_s(L"ZENTRIVO_LOG_FILE", L"");
  DeleteFileW(path.c_str());
  RemoveDirectoryW((folder + L"\\deeper").c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
