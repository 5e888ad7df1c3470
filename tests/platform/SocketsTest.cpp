#include <gtest/gtest.h>

#include <chrono>

#include "platform/sockets.h"
#include "tests/support/TestSupport.h"

namespace {

using std::chrono::milliseconds;
using testsupport::ScopedEnv;

TEST(Sockets, TimeOutIsThirtySecondsUnlessSetInMilliseconds) {
  const std::pair<const char*, milliseconds> cases[] = {
      {nullptr, milliseconds(30000)}, {"250", milliseconds(250)}, {"0", milliseconds(30000)},
      {"-5", milliseconds(30000)},    {"12x", milliseconds(30000)}, {"", milliseconds(30000)},
  };
  for (const auto& [text, expected] : cases) {
    const ScopedEnv env("ZENTRIVO_SOCKET_TIMEOUT_MS",
                        text != nullptr ? std::optional<std::string>(text) : std::nullopt);
    EXPECT_EQ(platform::SocketTimeout(), expected) << (text != nullptr ? text : "unset");
  }
}

TEST(Sockets, DottedAddressesThatAreNoAddressAreNeverDialled) {
  EXPECT_EQ(platform::DottedAddress("127.0.0.1").address, 0x0100007Fu);
  platform::Socket socket;
  ASSERT_EQ(socket.Create(), 0);
  EXPECT_EQ(socket.Connect(platform::DottedAddress("1nvalid"), 443), EADDRNOTAVAIL);
  EXPECT_EQ(socket.Connect(platform::DottedAddress("127.0.0.1"), 70000), EINVAL);
}

}  // namespace
