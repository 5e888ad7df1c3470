// The resource table compiled into the program: lookup by type and id, and the brand
// font file it carries.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/resources.h"
#include "tests/support/TestSupport.h"

namespace {

// Keeps only whether the lookup succeeded; the bytes are discarded.
bool Find(std::wstring_view type, int id) {
  platform::ResourceBytes bytes;
  return platform::FindResource(type, id, bytes);
}

std::uint32_t Big32(const unsigned char* p) {
  // Reads four bytes big-endian, e.g. 00 01 00 00 gives 0x00010000.
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Reads two bytes big-endian, e.g. 04 00 gives 1024.
std::uint16_t Big16(const unsigned char* p) { return std::uint16_t(p[0] << 8 | p[1]); }

// Start of the font table with this tag, or null (bounds checked).
const unsigned char* FontTable(const platform::ResourceBytes& font, const char* tag,
                               std::size_t minimumLength) {
  // The sfnt header is 12 bytes, with the table count at byte 4; each 16-byte table record after
  // it holds a tag, a checksum, an offset and a length.
  if (font.size < 12) return nullptr;
  const unsigned tables = Big16(font.data + 4);
  // Stops at the table count or when the next record would run past the data: with a size of 50
  // and 3 tables, records end at bytes 28 and 44, and the third would end at 60, so only two are
  // read.
  for (unsigned i = 0; i < tables && 12 + 16 * (i + 1) <= font.size; ++i) {
    const unsigned char* record = font.data + 12 + 16 * i;
    const std::uint32_t offset = Big32(record + 8);
    const std::uint32_t length = Big32(record + 12);
    if (std::string(reinterpret_cast<const char*>(record), 4) != tag) continue;
    // Once the tag matches, a table that is too short or reaches past the data gives null rather
    // than searching on; the end is summed in std::size_t.
    if (length < minimumLength || offset + std::size_t(length) > font.size) return nullptr;
    return font.data + offset;
  }
  return nullptr;
}

}  // namespace

// Covers every id under its right type, each font id under the other type, ids just outside the
// table, and type strings other than the constants.
TEST(ResourcesTest, LookupNeedsTheRightTypeAndId) {
  const struct {
    std::wstring_view type;
    int id;
    bool found;
  } cases[] = {
      {platform::kResourceTypeRcData, 101, true},  {platform::kResourceTypeRcData, 102, true},
      {platform::kResourceTypeRcData, 103, true},  {platform::kResourceTypeRcData, 105, true},
      {platform::kResourceTypeRcData, 106, true},  {platform::kResourceTypeRcData, 107, true},
      {platform::kResourceTypeBinary, 104, true},  {platform::kResourceTypeRcData, 104, false},
      {platform::kResourceTypeBinary, 101, false}, {platform::kResourceTypeRcData, 100, false},
      {platform::kResourceTypeRcData, 108, false},
      {L"rcdata", 101, false},
      {L"", 101, false},
  };
  for (const auto& lookup : cases) {
    EXPECT_EQ(Find(lookup.type, lookup.id), lookup.found)
        << std::string(lookup.type.begin(), lookup.type.end()) << " " << lookup.id;
  }
}

TEST(ResourcesTest, BytesAreTheFilesOfRes) {
  const struct {
    std::wstring_view type;
    int id;
    const char* file;
  } files[] = {{platform::kResourceTypeRcData, 101, "background.png"},
               {platform::kResourceTypeRcData, 102, "close_normal.png"},
               {platform::kResourceTypeRcData, 103, "close_hover.png"},
               {platform::kResourceTypeBinary, 104, "OrvantaTesselLatin-500.ttf"},
               {platform::kResourceTypeRcData, 105, "title_logo.png"},
               {platform::kResourceTypeRcData, 106, "title_logo_2x.png"},
               {platform::kResourceTypeRcData, 107, "background_shown.png"}};
  for (const auto& file : files) {
    platform::ResourceBytes bytes;
    ASSERT_TRUE(platform::FindResource(file.type, file.id, bytes)) << file.id;
    const std::string expected =
        testsupport::ReadFile(testsupport::SourceDir() + "/res/" + file.file);
    // Guards against an empty or unreadable source file matching an empty resource.
    ASSERT_FALSE(expected.empty()) << file.file;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data), bytes.size), expected)
        << file.file;
  }
}

TEST(ResourcesTest, BrandFontIsTrueTypeWithItsFamilyWeightAndEm) {
  platform::ResourceBytes font;
  ASSERT_TRUE(platform::FindResource(platform::kResourceTypeBinary, 104, font));
  ASSERT_GE(font.size, 12u);
  // The sfnt version 0x00010000 marks TrueType outlines.
  EXPECT_EQ(Big32(font.data), 0x00010000u) << "not a TrueType outline font";
  EXPECT_NE(FontTable(font, "glyf", 1), nullptr);
  const unsigned char* head = FontTable(font, "head", 54);
  ASSERT_NE(head, nullptr);
  // unitsPerEm sits at byte 18 of head; 54 is the length of a full head table.
  EXPECT_EQ(Big16(head + 18), 1024) << "units per em";
  const unsigned char* os2 = FontTable(font, "OS/2", 78);
  ASSERT_NE(os2, nullptr);
  // usWeightClass sits at byte 4 of OS/2; 78 is the length of a version 0 OS/2 table.
  EXPECT_EQ(Big16(os2 + 4), 500) << "weight class";

  // The family name as fontconfig (and so the toolkit) reads it.
  testsupport::TempDir folder;
  // FcFreeTypeQuery reads from a file, so the bytes are written to a temporary one first.
  const std::string path = folder / "brand.ttf";
  testsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(font.data), font.size));
  int faces = 0;
  FcPattern* pattern =
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &faces);
  ASSERT_NE(pattern, nullptr);
  // Face index 0 is queried, and faces reports how many faces the file holds.
  EXPECT_EQ(faces, 1);
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(pattern, FC_FAMILY, 0, &family), FcResultMatch);
  EXPECT_STREQ(reinterpret_cast<const char*>(family), "OrvantaTesselLatin 500");
  FcChar8* format = nullptr;
  ASSERT_EQ(FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format), FcResultMatch);
  EXPECT_STREQ(reinterpret_cast<const char*>(format), "TrueType");
  // The strings from FcPatternGetString belong to the pattern, so they are compared before it is
  // destroyed.
  FcPatternDestroy(pattern);
}
