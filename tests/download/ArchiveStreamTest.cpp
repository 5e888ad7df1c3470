// The read-ahead archive stream against the file it reads: every byte and every position
// it reports must be the file's, however reads of all sizes and seeks follow each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/ArchiveStream.h"
#include "system/strutils.h"
#include "tests/support/TestSupport.h"

namespace {

// Bytes that differ at every position for a long way, so a slip of one shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

struct Step {
  enum Kind { Read, SeekStart, SeekCurrent, SeekEnd } kind;
  long long amount;
};

class ArchiveStreamTest : public testing::Test {
 protected:
  void SetUp() override { testsupport::WriteFile(Path(), content_); }
  std::string Path() const { return folder_ / "archive.zip"; }

  testsupport::TempDir folder_;
  const std::string content_ = Pattern(300 * 1024 + 17);
};

TEST_F(ArchiveStreamTest, BytesAndPositionsAreTheFilesWhateverTheOrderOfReadsAndSeeks) {
  const long long size = static_cast<long long>(content_.size());
  const std::vector<std::vector<Step>> runs = {
      // header-sized reads, then compressed-data-sized ones across block ends
      {{Step::Read, 30}, {Step::Read, 5}, {Step::Read, 16384}, {Step::Read, 16384}, {Step::Read, 65536},
       {Step::Read, 100000}},
      // a read as large as the file and more: the rest, then nothing
      {{Step::Read, 10}, {Step::Read, 400000}, {Step::Read, 10}},
      // seeks from every origin, also into the block already read ahead
      {{Step::Read, 100}, {Step::SeekCurrent, -50}, {Step::Read, 20}, {Step::SeekCurrent, 70000},
       {Step::Read, 1000}, {Step::SeekStart, 65530}, {Step::Read, 12}, {Step::SeekEnd, -22},
       {Step::Read, 100}, {Step::SeekStart, 0}, {Step::Read, 64 * 1024}},
      // the central directory is read from the end first, then the entries from the start
      {{Step::SeekEnd, -4096}, {Step::Read, 4096}, {Step::SeekStart, 0}, {Step::Read, 128 * 1024 + 3}},
  };
  for (std::size_t run = 0; run < runs.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ArchiveStream stream(strutils::MBToWide(Path()));
    ASSERT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.GetLength(), size);
    long long position = 0;
    for (const Step& step : runs[run]) {
      if (step.kind == Step::Read) {
        std::string got(static_cast<std::size_t>(step.amount), '\0');
        stream.Read(got.data(), got.size());
        const long long expected = std::max(0LL, std::min(step.amount, size - position));
        ASSERT_EQ(static_cast<long long>(stream.LastRead()), expected) << "at " << position;
        EXPECT_EQ(got.substr(0, stream.LastRead()), content_.substr(static_cast<std::size_t>(position), stream.LastRead()))
            << "at " << position;
        position += expected;
      } else {
        const wxSeekMode mode = step.kind == Step::SeekStart     ? wxFromStart
                                : step.kind == Step::SeekCurrent ? wxFromCurrent
                                                                 : wxFromEnd;
        position = (step.kind == Step::SeekStart ? 0 : step.kind == Step::SeekCurrent ? position : size) + step.amount;
        EXPECT_EQ(stream.SeekI(step.amount, mode), position);
      }
      EXPECT_EQ(stream.TellI(), position);
    }
  }
}

TEST_F(ArchiveStreamTest, AMissingFileIsNotOk) {
  ArchiveStream stream(strutils::MBToWide(folder_ / "absent.zip"));
  EXPECT_FALSE(stream.IsOk());
}

TEST_F(ArchiveStreamTest, TheEndOfTheFileIsTheStreamsEnd) {
  ArchiveStream stream(strutils::MBToWide(Path()));
  std::string all(content_.size(), '\0');
  stream.Read(all.data(), all.size());
  EXPECT_EQ(all, content_);
  char more[8];
  stream.Read(more, sizeof(more));
  EXPECT_EQ(stream.LastRead(), 0u);
  EXPECT_EQ(stream.GetLastError(), wxSTREAM_EOF);
}

}  // namespace
