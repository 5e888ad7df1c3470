/*
 * Checks the message text returned for each result code, including codes that have none.
 */
#include <gtest/gtest.h>

#include "app/ResultCode.h"

TEST(ResultCode, MessagesByCode) {
  const struct {
    int code;
    const wchar_t* message;
  } cases[] = {
      {0, L""},
      {1, L"An error occurred while communicating with the server. Please check network connection and try again."},
      {2, L"An error occurred while trying to communicate with the server. Please check proxy or other network settings and try again."},
      {3, L"The server authentication failed"},
      {4, L"An error occurred while downloading Zentrivo installer. Please check network connection and try again."},
      {5, L"An error occurred while decompressing the zip file. Please try again."},
      {6, L"An error occurred while launching Zentrivo installer. Please try again."},
      {7, L"An error occurred while trying to check whether Zentrivo has been installed in your PC. Please try again."},
      {8, L"The downloaded file is invalid."},
      {9, L"An error occurred while trying to download Zentrivo installer."},
      {10, L"An error occurred while trying to Launch."},
      {11, L""},
      {-1, L""},
  };
  // Codes 0, 11 and -1 expect an empty message, because 0 and the codes outside 1 to 10 have no
  // text. Each code is looked up twice, and the second lookup must return the same text as the
  // first.
  for (const auto& c : cases) {
    EXPECT_EQ(GetResultMessage(c.code), c.message) << "code " << c.code;
    EXPECT_EQ(GetResultMessage(c.code), c.message) << "second lookup of code " << c.code;
  }
}
