// Private font registration: the face is offered to this process while registered, and
// removal withdraws it and releases the private copy of the bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/font.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/private_font.h"
#include "platform/resources.h"
#include "tests/support/GuiTestSupport.h"

namespace {

// Used both as the face that is asked for and as the family expected back while the font is
// registered.
const char* const kBrandFace = "OrvantaTesselLatin 500";

// Asks the toolkit for a 12-point font of the brand face and returns the family it actually
// resolves to, which equals kBrandFace only while the face is available.
std::string ResolvedFamily() {
  return testsupport::ResolveFace(wxFont(wxFontInfo(12).FaceName(kBrandFace))).family;
}

// The open descriptors of this process that hold a private font copy.
std::vector<std::string> PrivateCopies() {
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor whose link cannot be read is skipped instead of failing the whole scan.
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.find("zentrivo-font-") != std::string::npos) {
      copies.push_back(entry.path().string());
    }
  }
  return copies;
}

// The tests start without the registration that the test program makes for everyone,
// and put it back at the end.
class PrivateFontTest : public testing::Test {
 protected:
  void SetUp() override {
    // Removing the shared registration first lets each test start from a state where the face does
    // not resolve; TearDown restores it.
    testsupport::UnregisterBrandFont();
    // Binary resource 104 holds the brand font bytes.
    ASSERT_TRUE(platform::FindResource(platform::kResourceTypeBinary, 104, font_));
  }
  void TearDown() override { testsupport::RegisterBrandFont(); }

  platform::ResourceBytes font_;
};

}  // namespace

TEST_F(PrivateFontTest, RegisteredFaceIsUsedUntilRemoved) {
  ASSERT_NE(ResolvedFamily(), kBrandFace) << "the face must not be installed on the system";
  ASSERT_TRUE(PrivateCopies().empty());

  unsigned long count = 0;
  const platform::FontResourceHandle handle =
      platform::AddFontMemResource(font_.data, font_.size, &count);
  ASSERT_NE(handle, 0u);
  // The count reports how many faces the bytes added.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ResolvedFamily(), kBrandFace);

  // The copy is readable by this user only and has no name left on disk.
  const std::vector<std::string> copies = PrivateCopies();
  ASSERT_EQ(copies.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(copies[0].c_str(), &info), 0);
  // A mode of 0600 keeps the copy to its owner, and a link count of 0 means its name was already
  // removed, so only the open descriptor keeps it alive.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_nlink, 0u);
  // The copy holds every byte of the resource.
  EXPECT_EQ(static_cast<std::size_t>(info.st_size), font_.size);

  EXPECT_TRUE(platform::RemoveFontMemResource(handle));
  EXPECT_NE(ResolvedFamily(), kBrandFace);
  EXPECT_TRUE(PrivateCopies().empty());
  // A handle is good for one removal only.
  EXPECT_FALSE(platform::RemoveFontMemResource(handle)) << "a second removal";
}

TEST_F(PrivateFontTest, RemovingOneRegistrationKeepsTheOthers) {
  const platform::FontResourceHandle first =
      platform::AddFontMemResource(font_.data, font_.size, nullptr);
  const platform::FontResourceHandle second =
      platform::AddFontMemResource(font_.data, font_.size, nullptr);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Each registration gets its own handle and its own copy, so removing the first leaves the face
  // resolvable and exactly one copy open.
  EXPECT_NE(first, second);

  EXPECT_TRUE(platform::RemoveFontMemResource(first));
  EXPECT_EQ(ResolvedFamily(), kBrandFace);
  EXPECT_EQ(PrivateCopies().size(), 1u);

  EXPECT_TRUE(platform::RemoveFontMemResource(second));
  EXPECT_NE(ResolvedFamily(), kBrandFace);
  EXPECT_TRUE(PrivateCopies().empty());
}

TEST_F(PrivateFontTest, BytesWithoutAFontAreRefused) {
  const std::string text = "this is no font";
  platform::ResourceBytes png;
  ASSERT_TRUE(platform::FindResource(platform::kResourceTypeRcData, 101, png));
  const struct {
    const char* what;
    const void* data;
    std::size_t size;
  } cases[] = {{"text", text.data(), text.size()},
               {"a picture", png.data, png.size},
               {"a cut-off font", font_.data, 64},
               {"no bytes", font_.data, 0},
               {"no buffer", nullptr, 100}};
  for (const auto& bytes : cases) {
    // Starting from 99 shows that a refusal writes 0 into the count instead of leaving it
    // untouched.
    unsigned long count = 99;
    EXPECT_EQ(platform::AddFontMemResource(bytes.data, bytes.size, &count), 0u) << bytes.what;
    EXPECT_EQ(count, 0u) << bytes.what;
  }
  EXPECT_TRUE(PrivateCopies().empty());
  EXPECT_NE(ResolvedFamily(), kBrandFace);
}

TEST_F(PrivateFontTest, RemovingNothingIsHarmless) {
  // Both the zero handle and a handle never returned by AddFontMemResource are rejected with
  // false.
  EXPECT_FALSE(platform::RemoveFontMemResource(0));
  EXPECT_FALSE(platform::RemoveFontMemResource(123456));
}
