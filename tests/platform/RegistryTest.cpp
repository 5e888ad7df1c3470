/*
 * Tests the registry emulation, where a key is a folder under the root named by
 * ZENTRIVO_REGISTRY_ROOT and a DWORD value is a file of decimal text. Each test gets a fresh root
 * holding the key's folder. Tests that write, or that switch to another user, skip unless run as
 * root.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "tests/support/RootOnly.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::RegistryAccess;
using platform::RegistryKey;

class Registry : public testing::Test {
 protected:
  void SetUp() override { testsupport::MakeFolders(KeyFolder()); }
  std::string KeyFolder() const { return root_.Path() + "/SOFTWARE/Orvanta Zentrivo"; }

  testsupport::TempDir root_;
  // Declared after root_, so the root exists before the variable points at it; members are
  // destroyed in reverse order, so the variable is reset before the folder goes.
  testsupport::ScopedEnv redirect_{"ZENTRIVO_REGISTRY_ROOT", root_.Path()};
};

TEST_F(Registry, KeysAreFoldersThatMustExist) {
  RegistryKey key;
  EXPECT_EQ(key.Open(L"SOFTWARE\\Orvanta Zentrivo", RegistryAccess::Read), 0);
  EXPECT_EQ(key.Open(L"SOFTWARE\\Missing", RegistryAccess::Read), ENOENT);
  // A failed Open leaves the key closed even though the previous Open had succeeded.
  EXPECT_FALSE(key.IsOpen());
  // Key paths use single backslashes; a .. part, an empty part or a forward slash gives EINVAL.
  EXPECT_EQ(key.Open(L"SOFTWARE\\..\\..", RegistryAccess::Read), EINVAL);
  EXPECT_EQ(key.Open(L"SOFTWARE\\\\Orvanta Zentrivo", RegistryAccess::Read), EINVAL);
  EXPECT_EQ(key.Open(L"SOFTWARE/Orvanta Zentrivo", RegistryAccess::Read), EINVAL);
}

TEST_F(Registry, DwordValuesAreDecimalTextWrittenAtomically) {
  SKIP_UNLESS_ROOT("writes need root");
  RegistryKey key;
  ASSERT_EQ(key.Open(L"SOFTWARE\\Orvanta Zentrivo", RegistryAccess::AllAccess), 0);
  std::uint32_t value = 0;
  EXPECT_EQ(key.GetDword(L"Policy", value), ENOENT);
  // Covers zero, a small value and the largest 32-bit value.
  for (const std::uint32_t written : {0u, 2u, 4294967295u}) {
    ASSERT_EQ(key.SetDword(L"Policy", written), 0);
    EXPECT_EQ(testsupport::ReadFile(KeyFolder() + "/Policy"), std::to_string(written) + "\n");
    ASSERT_EQ(key.GetDword(L"Policy", value), 0);
    EXPECT_EQ(value, written);
  }
  // Nothing but the value itself is left in the key's folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(KeyFolder())) ++entries;
  // After three writes the folder holds a single entry, so no temporary file is left behind.
  EXPECT_EQ(entries, 1);

  RegistryKey reader;
  ASSERT_EQ(reader.Open(L"SOFTWARE\\Orvanta Zentrivo", RegistryAccess::Read), 0);
  EXPECT_EQ(reader.SetDword(L"Policy", 1), EACCES) << "a key opened for reading is not written";
  // A key opened for reading returns EACCES even for a bad name, so access is checked before the
  // name; only a writable key reports the .. name as EINVAL.
  EXPECT_EQ(reader.SetDword(L"../escape", 1), EACCES);
  EXPECT_EQ(key.SetDword(L"../escape", 1), EINVAL);
}

TEST_F(Registry, DamagedValuesCannotBeRead) {
  RegistryKey key;
  ASSERT_EQ(key.Open(L"SOFTWARE\\Orvanta Zentrivo", RegistryAccess::Read), 0);
  // Empty text, a non-digit, a negative number, one past the 32-bit maximum, two numbers and a far
  // larger number are all refused, and the output stays at 7.
  for (const char* content : {"", "x", "-1", "4294967296", "12 34", "99999999999999999999"}) {
    testsupport::WriteFile(KeyFolder() + "/Policy", content);
    std::uint32_t value = 7;
    EXPECT_EQ(key.GetDword(L"Policy", value), EINVAL) << content;
    EXPECT_EQ(value, 7u);
  }
}

// As HKLM is writable only by administrators, the store is writable only by root.
TEST_F(Registry, AnOrdinaryUserCannotOpenAKeyForWriting) {
  SKIP_UNLESS_ROOT("needs root to become another user");
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  chmod(root_.Path().c_str(), 0755);  // readable by everyone, like the real store
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child exits through _exit, so the parent's test framework and exit handlers do not run
    // in the forked copy; 100 marks a failed switch to the other user.
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(100);
    RegistryKey key;
    const int forWriting = key.Open(L"SOFTWARE\\Orvanta Zentrivo", RegistryAccess::AllAccess);
    const int forReading = key.Open(L"SOFTWARE\\Orvanta Zentrivo", RegistryAccess::Read);
    // Success needs the write open refused with EACCES and the read open allowed.
    _exit(forWriting == EACCES && forReading == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
