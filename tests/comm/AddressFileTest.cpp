#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "comm/COMM.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

#ifdef _WIN32
// Windows has the one machine-wide folder (the prefix's ProgramData under Wine): the file
// is made there and removed after each test; the folder is there as the installer leaves it.
class AddressFile : public testing::Test {
 protected:
  AddressFile() { testsupport::MakeFolders(Folder()); }
  ~AddressFile() override { std::remove(FilePath().c_str()); }
  static std::string Folder() { return std::string(std::getenv("ProgramData")) + "/Orvanta/Orvanta Zentrivo"; }
  std::string FilePath() const { return Folder() + "/ServerAddress"; }
#else
class AddressFile : public testing::Test {
 protected:
  std::string FilePath() const { return common_.Path() + "/Orvanta/Orvanta Zentrivo/ServerAddress"; }
#endif
  void Write(const std::string& content) { testsupport::WriteFile(FilePath(), content); }
  // The address as a new COMM fixes it at construction (one read of the file).
  static std::string Address() {
    class Probe : public COMM {
     public:
      const std::string& Address() const { return serverAddress; }
    };
    return Probe().Address();
  }
  static int OpenFailures() {
    return testsupport::CountLinesContaining(testsupport::LogFile(),
                                             "COMM::GetServerAddressFromFile:");
  }

#ifndef _WIN32
  TempDir common_;
  ScopedEnv dirs_{"XDG_CONFIG_DIRS", common_.Path() + ":/etc/xdg"};
#endif
};

TEST_F(AddressFile, MissingFileGivesTheBuiltInAddressAndIsLogged) {
  const int before = OpenFailures();
  EXPECT_EQ(Address(), TEST_BUILTIN_ADDRESS);
  EXPECT_EQ(OpenFailures(), before + 1);
  EXPECT_EQ(testsupport::CountLinesContaining(
                testsupport::LogFile(),
                "Failed to open the path, path: " + FilePath() + ", error: 2"),
            1);
}

TEST_F(AddressFile, OnlyApprovedTextsAreUsed) {
  const std::string approved = TEST_APPROVED_ADDRESS;
  const std::string longApproved = TEST_LONG_APPROVED_ADDRESS;
  ASSERT_EQ(longApproved.size(), 511u);
  const std::pair<std::string, std::string> cases[] = {
      {approved, approved},
      {approved + "\n", TEST_BUILTIN_ADDRESS},   // one more line break: another digest
      {" " + approved, TEST_BUILTIN_ADDRESS},    // nothing is trimmed
      {std::string(approved).append(1, '\0').append("ignored"), approved},  // up to a zero byte
      {"https://evil.test/channel/policy", TEST_BUILTIN_ADDRESS},
      {"", TEST_BUILTIN_ADDRESS},
      {longApproved, longApproved},
      {longApproved + std::string(89, 'x'), longApproved},  // 600 bytes: the first 511 count
      {longApproved.substr(0, 510), TEST_BUILTIN_ADDRESS},
  };
  const int before = OpenFailures();
  for (const auto& [content, expected] : cases) {
    Write(content);
    EXPECT_EQ(Address(), expected) << content.size() << " bytes: " << content.substr(0, 60);
  }
  EXPECT_EQ(OpenFailures(), before) << "a refused text is not logged";
}

TEST_F(AddressFile, IsReadAgainOnRequest) {
  Write(TEST_APPROVED_ADDRESS);
  COMM comm;
  Write(TEST_LONG_APPROVED_ADDRESS);
  EXPECT_EQ(comm.GetServerAddressFromFile(), TEST_LONG_APPROVED_ADDRESS);
}

}  // namespace
