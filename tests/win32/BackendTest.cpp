// The Windows backend of platform/ against the real Windows calls (run under Wine): code
// page round trips, loading the logging library, version resources of the PE fixtures,
// the program's own file, the known folders and the WMI caption.
#include <gtest/gtest.h>

#include <windows.h>
// The interface's names, not the system's macros of the same names.
#undef GetFileVersionInfo
#undef GetFileVersionInfoSize

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/com.h"
#include "platform/dynamic_library.h"
#include "platform/file_version.h"
#include "platform/known_folders.h"
#include "platform/module_file.h"

namespace {

using platform::CodePage;

// Uses the two-call pattern. The first call, with a null buffer, returns the needed count, and the
// second must write exactly that many. The length is passed explicitly, so embedded zeros are
// converted and no terminator is added. Empty input gives an empty string.
std::wstring Widen(CodePage page, const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int needed = platform::MultiByteToWide(page, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  EXPECT_EQ(platform::MultiByteToWide(page, text.data(), size, wide.data(), needed), needed);
  return wide;
}

// Mirrors Widen in the wide-to-multibyte direction, with the same sizing and the same check.
std::string Narrow(CodePage page, const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int needed = platform::WideToMultiByte(page, text.data(), size, nullptr, 0);
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  EXPECT_EQ(platform::WideToMultiByte(page, text.data(), size, narrow.data(), needed), needed);
  return narrow;
}

// The literals are split where a hex escape is followed by a letter that is also a hex digit.
// Otherwise the escape would absorb that letter. Subtracting one from the sizeof drops only the
// array's final zero and keeps the embedded one. The G clef is written as its two UTF-16 units.
TEST(Win32CodePage, Utf8RoundTripsIncludingSurrogatePairsAndZeros) {
  // "Téléchargements", a check mark, a G clef (a surrogate pair) and an embedded zero.
  const char utf8Text[] = "T\xC3\xA9l\xC3\xA9" "chargements \xE2\x9C\x93 \xF0\x9D\x84\x9E\0!";
  const std::string utf8(utf8Text, sizeof utf8Text - 1);
  const std::wstring wide = Widen(CodePage::Utf8, utf8);
  const wchar_t expectedText[] = L"T\u00E9l\u00E9chargements \u2713 \xD834\xDD1E\0!";
  const std::wstring expected(expectedText, sizeof expectedText / sizeof(wchar_t) - 1);
  EXPECT_EQ(wide, expected);
  EXPECT_EQ(Narrow(CodePage::Utf8, wide), utf8);
}

// Keeps only the bytes from 0xC0 to 0xFF that convert on their own to exactly one wide character.
// The "Downloads " prefix keeps the text non-empty even if none qualify.
TEST(Win32CodePage, AnsiRoundTripsTheCodePagesCharacters) {
  // Upper-half letters of the code page in force, whichever it is.
  std::string ansi = "Downloads ";
  for (int c = 0xC0; c <= 0xFF; ++c) {
    const char byte = static_cast<char>(c);
    const int wide = platform::MultiByteToWide(CodePage::Ansi, &byte, 1, nullptr, 0);
    if (wide == 1) ansi += byte;
  }
  const std::wstring wide = platform::AnsiToWide(ansi);
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(platform::WideToAnsi(wide), ansi);
}

// SetLastError(0) clears the error first, so the check sees the error set by this call. Three
// characters do not fit in two bytes, so the call returns 0. Empty input, and a null pointer with
// a non-zero length, both return 0.
TEST(Win32CodePage, FailsWithTheSystemsErrorWhereTheCallsDo) {
  char small[2];
  SetLastError(0);
  EXPECT_EQ(platform::WideToMultiByte(CodePage::Utf8, L"abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(platform::MultiByteToWide(CodePage::Utf8, "", 0, nullptr, 0), 0);
  EXPECT_EQ(platform::MultiByteToWide(CodePage::Utf8, nullptr, 3, nullptr, 0), 0);
  // Without flags an invalid sequence becomes the replacement character, as the launcher
  // asks the system to convert.
  EXPECT_EQ(Widen(CodePage::Utf8, "a\xFF" "b"), L"a\uFFFDb");
}

// The library is loaded by base name and then found as Logger.dll. The move leaves the source
// unloaded. Free unloads the module, so its handle is gone. An unknown library gives an unloaded
// object.
TEST(Win32DynamicLibrary, LoadsTheLoggingLibraryBesideTheProgramAndFreesIt) {
  platform::DynamicLibrary logger = platform::DynamicLibrary::Load("Logger");
  ASSERT_TRUE(logger.IsLoaded());
  EXPECT_NE(logger.Symbol("GetLogger"), nullptr);
  EXPECT_EQ(logger.Symbol("NoSuchEntry"), nullptr);
  EXPECT_NE(GetModuleHandleW(L"Logger.dll"), nullptr);

  platform::DynamicLibrary moved = std::move(logger);
  EXPECT_FALSE(logger.IsLoaded());
  EXPECT_TRUE(moved.IsLoaded());
  moved.Free();
  EXPECT_FALSE(moved.IsLoaded());
  EXPECT_EQ(GetModuleHandleW(L"Logger.dll"), nullptr);

  EXPECT_FALSE(platform::DynamicLibrary::Load("NoSuchLibrary").IsLoaded());
}

// ZENTRIVO_TEST_FIXTURES must be a wide string, since it starts a std::wstring.
std::wstring Fixture(const wchar_t* name) { return std::wstring(ZENTRIVO_TEST_FIXTURES) + L"/" + name; }

struct VersionCase {
  const wchar_t* file;
  std::uint32_t ms;
  std::uint32_t ls;
};

// Follows the system's order: size first, then a buffer of that size, then the root block.
// 0xFEEF04BD is the fixed-info signature. The 65535 case reaches the top of each 16-bit field. The
// trace copies the wide name character by character, so it only suits ASCII names.
TEST(Win32FileVersion, ReadsTheFixedInfoOfEachFixture) {
  const VersionCase cases[] = {
      {L"version-1.0.0.0.exe", 0x00010000, 0x00000000},
      {L"version-6.3.0.250.exe", 0x00060003, 0x000000FA},
      {L"version-10.2.0.315-pe32.exe", 0x000A0002, 0x0000013B},
      {L"version-65535.65534.65533.7.exe", 0xFFFFFFFE, 0xFFFD0007},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.file, c.file + wcslen(c.file)));
    int error = -1;
    const std::uint32_t size = platform::GetFileVersionInfoSize(Fixture(c.file), error);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(error, 0);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(platform::GetFileVersionInfo(Fixture(c.file), size, block.data(), error));
    platform::FixedFileInfo info;
    ASSERT_TRUE(platform::VerQueryRootValue(block.data(), size, info, error));
    EXPECT_EQ(info.signature, 0xFEEF04BDu);
    EXPECT_EQ(info.fileVersionMS, c.ms);
    EXPECT_EQ(info.fileVersionLS, c.ls);
  }
}

// A file without a version resource and a missing file both give size 0. Only the missing file is
// tied to a specific error. A zero-length block is refused.
TEST(Win32FileVersion, NoResourceOrNoFileGivesTheSystemsError) {
  int error = 0;
  EXPECT_EQ(platform::GetFileVersionInfoSize(Fixture(L"no-version.exe"), error), 0u);
  EXPECT_NE(error, 0);
  EXPECT_EQ(platform::GetFileVersionInfoSize(Fixture(L"missing.exe"), error), 0u);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);

  const unsigned char empty[64] = {};
  platform::FixedFileInfo info;
  EXPECT_FALSE(platform::VerQueryRootValue(empty, 0, info, error));
  EXPECT_NE(error, 0);
}

// Expects an absolute path with a drive letter, ending in this test program's file name.
TEST(Win32ModuleFile, IsTheFullPathOfThisProgram) {
  const std::wstring file = platform::ModuleFileName();
  ASSERT_GT(file.size(), 3u);
  EXPECT_EQ(file.substr(1, 2), L":\\");
  const std::wstring name = L"platform_win32_backend_test.exe";
  ASSERT_GE(file.size(), name.size());
  EXPECT_EQ(file.substr(file.size() - name.size()), name);
}

// Each folder must resolve with 0, be absolute with a drive letter, have no trailing backslash and
// exist.
TEST(Win32KnownFolders, AreAbsoluteWithoutATrailingSeparator) {
  for (const platform::KnownFolder folder :
       {platform::KnownFolder::ProgramFilesX86, platform::KnownFolder::Downloads,
        platform::KnownFolder::CommonAppData}) {
    std::wstring path;
    ASSERT_EQ(platform::GetKnownFolderPath(folder, path), 0);
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), L":\\");
    EXPECT_NE(path.back(), L'\\');
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

namespace com = platform::com;

// A repeated single-threaded init returns kFalse but still counts. The multi-threaded attempt
// returns kChangedMode and does not count, which gives a count of 2. Two uninitialize calls
// balance the two counted inits.
TEST(Win32Com, ApartmentsCountAndRefuseTheOtherKind) {
  ASSERT_EQ(com::InitializeThread(com::Apartment::SingleThreaded), com::kOk);
  EXPECT_EQ(com::InitializeThread(com::Apartment::SingleThreaded), com::kFalse);
  EXPECT_EQ(com::InitializeThread(com::Apartment::MultiThreaded), com::kChangedMode);
  EXPECT_EQ(com::InitializationCount(), 2);
  EXPECT_EQ(com::CurrentApartment(), com::Apartment::SingleThreaded);
  com::UninitializeThread();
  com::UninitializeThread();
  EXPECT_EQ(com::InitializationCount(), 0);
  EXPECT_EQ(com::CurrentApartment(), com::Apartment::None);
}

// Without an initialized thread the locator cannot be created, and the pointer stays empty.
TEST(Win32Com, TheLocatorNeedsAnInitialisedThread) {
  std::unique_ptr<com::Locator> locator;
  EXPECT_EQ(com::CreateLocator(locator), com::kNotInitialized);
  EXPECT_FALSE(locator);
}

TEST(Win32Com, WmiAnswersTheOperatingSystemsCaption) {
  ASSERT_EQ(com::InitializeThread(com::Apartment::SingleThreaded), com::kOk);
  // kTooLate is accepted because the process security may have been set already.
  const com::HResult security = com::InitializeProcessSecurity();
  EXPECT_TRUE(security == com::kOk || security == com::kTooLate) << std::hex << security;
  std::unique_ptr<com::Locator> locator;
  ASSERT_EQ(com::CreateLocator(locator), com::kOk);
  std::unique_ptr<com::Services> services;
  EXPECT_EQ(locator->ConnectServer(L"ROOT\\NOSUCH", services), com::kInvalidNamespace);
  ASSERT_EQ(locator->ConnectServer(L"ROOT\\CIMV2", services), com::kOk);
  ASSERT_EQ(services->SetProxyBlanket(), com::kOk);
  std::unique_ptr<com::ObjectEnumerator> objects;
  ASSERT_EQ(services->ExecQuery(L"WQL", L"SELECT * FROM Win32_OperatingSystem", objects), com::kOk);
  std::unique_ptr<com::ClassObject> object;
  ASSERT_TRUE(objects->Next(object));
  std::optional<std::wstring> caption;
  ASSERT_EQ(object->Get(L"Caption", caption), com::kOk);
  ASSERT_TRUE(caption.has_value());
  EXPECT_NE(caption->find(L"Windows"), std::wstring::npos);
  // Each step answers for itself, on the live objects.
  std::optional<std::wstring> missing;
  EXPECT_EQ(object->Get(L"NoSuchProperty", missing), com::kNotFound);
  EXPECT_FALSE(objects->Next(object));
  std::unique_ptr<com::ObjectEnumerator> refused;
  EXPECT_TRUE(com::Failed(services->ExecQuery(L"SQL", L"SELECT * FROM Win32_OperatingSystem", refused)));
  EXPECT_TRUE(com::Failed(services->ExecQuery(L"WQL", L"SELECT * FROM", refused)));
  EXPECT_FALSE(refused);
  // The objects are released in reverse order of creation, before UninitializeThread, so none
  // outlives the thread's initialization.
  object.reset();
  objects.reset();
  services.reset();
  locator.reset();
  com::UninitializeThread();
}

}  // namespace
