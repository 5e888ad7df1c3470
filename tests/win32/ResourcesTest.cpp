// The program's resources from its resource section, and the brand font among them
// registered privately with the system.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/private_font.h"
#include "platform/resources.h"

namespace {

using platform::kResourceTypeBinary;
using platform::kResourceTypeRcData;

TEST(Win32Resources, EachListedResourceIsFoundWithItsTypeOnly) {
  const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each of these IDs is RC data whose bytes begin with the png bytes. Looking up the same ID
  // under the binary type must fail, so the lookup matches on type as well as ID.
  for (const int id : {101, 102, 103, 105, 106, 107}) {
    SCOPED_TRACE(id);
    platform::ResourceBytes bytes;
    ASSERT_TRUE(platform::FindResource(kResourceTypeRcData, id, bytes));
    ASSERT_GT(bytes.size, sizeof png);
    EXPECT_EQ(std::memcmp(bytes.data, png, sizeof png), 0);
    EXPECT_FALSE(platform::FindResource(kResourceTypeBinary, id, bytes));
  }
  platform::ResourceBytes font;
  // ID 104 is found only under the binary type, is larger than 1000 bytes and begins with the
  // trueType bytes; ID 999 is found under neither type.
  ASSERT_TRUE(platform::FindResource(kResourceTypeBinary, 104, font));
  const unsigned char trueType[] = {0, 1, 0, 0};
  ASSERT_GT(font.size, 1000u);
  EXPECT_EQ(std::memcmp(font.data, trueType, sizeof trueType), 0);
  EXPECT_FALSE(platform::FindResource(kResourceTypeRcData, 104, font));
  EXPECT_FALSE(platform::FindResource(kResourceTypeRcData, 999, font));
}

TEST(Win32PrivateFont, TheBrandFontRegistersAndUnregistersOnce) {
  platform::ResourceBytes font;
  ASSERT_TRUE(platform::FindResource(kResourceTypeBinary, 104, font));
  unsigned long count = 0;
  const platform::FontResourceHandle handle = platform::AddFontMemResource(font.data, font.size, &count);
  ASSERT_NE(handle, 0u);
  // The resource must hold exactly one font.
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(platform::RemoveFontMemResource(handle));
  // A zero handle is refused instead of being treated as a font.
  EXPECT_FALSE(platform::RemoveFontMemResource(0));

  const char notAFont[] = "no font in here";
  // Bytes that are not a font give the zero handle.
  EXPECT_EQ(platform::AddFontMemResource(notAFont, sizeof notAFont, &count), 0u);
}

}  // namespace
