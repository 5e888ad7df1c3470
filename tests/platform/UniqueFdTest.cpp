#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file_write.h"
#include "platform/linux/unique_fd.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::UniqueFd;
using platform::WritableFile;

bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A fresh descriptor on /dev/null.
int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

// The descriptor of this process that has the path open, or -1.
int DescriptorOf(const std::string& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == path) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

TEST(UniqueFd, EachDescriptorIsClosedOnceByItsLastOwner) {
  const int first = OpenNull();
  const int second = OpenNull();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    UniqueFd a(first);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(first));  // handing over closes nothing

    UniqueFd c(second);
    c = std::move(b);  // the descriptor c held goes, the one taken stays
    EXPECT_FALSE(IsOpenDescriptor(second));
    EXPECT_TRUE(IsOpenDescriptor(first));
    EXPECT_EQ(c.Get(), first);
  }
  EXPECT_FALSE(IsOpenDescriptor(first));

  const int kept = OpenNull();
  {
    UniqueFd owner(kept);
    EXPECT_EQ(owner.Release(), kept);
    EXPECT_FALSE(owner.IsOpen());
  }
  EXPECT_TRUE(IsOpenDescriptor(kept));
  close(kept);
}

TEST(UniqueFd, CloseReportsTheErrorAndLeavesNothingToCloseAgain) {
  const int fd = OpenNull();
  ASSERT_GE(fd, 0);
  UniqueFd owner(fd);
  close(fd);  // a close the system refuses
  EXPECT_EQ(owner.Close(), EBADF);
  EXPECT_FALSE(owner.IsOpen());
  EXPECT_EQ(owner.Close(), 0);

  UniqueFd good(OpenNull());
  EXPECT_EQ(good.Close(), 0);
}

// A writer learns of a failed close, and its descriptor number is not closed a second time
// when it goes (by then it may belong to someone else).
TEST(WritableFileClose, AFailedCloseReachesTheWriterAndIsNotRepeated) {
  testsupport::TempDir folder;
  const std::string path = folder / "installer.zip";
  int reused = -1;
  {
    WritableFile file;
    ASSERT_EQ(file.Create(std::wstring(path.begin(), path.end())), 0);
    const int fd = DescriptorOf(path);
    ASSERT_GE(fd, 0);
    const UniqueFd other(OpenNull());  // opened first, so it cannot take the number freed
    close(fd);
    EXPECT_EQ(file.Close(), EBADF);
    EXPECT_FALSE(file.IsOpen());
    reused = dup2(other.Get(), fd);
    ASSERT_EQ(reused, fd);
  }
  EXPECT_TRUE(IsOpenDescriptor(reused));
  close(reused);
}

}  // namespace
