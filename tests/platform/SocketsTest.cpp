/*
 * Tests the socket layer: the timeout taken from ZENTRIVO_SOCKET_TIMEOUT_MS, the refusal of bad
 * addresses and ports before any dialling, and waits that end at an absolute steady_clock
 * deadline.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "platform/sockets.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testsupport::ScopedEnv;

// Deadlines are absolute points in time, so this turns a span starting now into one.
platform::Deadline In(milliseconds time) { return steady_clock::now() + time; }

TEST(Sockets, TimeOutIsThirtySecondsUnlessSetInMilliseconds) {
  // Only a positive whole number of milliseconds is used; unset, zero, negative, trailing junk and
  // empty text all give 30000.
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
  // A well-formed address gives a fixed stored value.
  EXPECT_EQ(platform::DottedAddress("127.0.0.1").address, 0x0100007Fu);
  platform::Socket socket;
  ASSERT_EQ(socket.Create(), 0);
  // Unparsable text gives EADDRNOTAVAIL, and a port above 65535 gives EINVAL.
  EXPECT_EQ(socket.Connect(platform::DottedAddress("1nvalid"), 443, In(milliseconds(1000))), EADDRNOTAVAIL);
  EXPECT_EQ(socket.Connect(platform::DottedAddress("127.0.0.1"), 70000, In(milliseconds(1000))), EINVAL);
}

TEST(Sockets, WaitsEndAtTheDeadline) {
  commtest::LoopbackListener silent;  // the kernel accepts; nothing is ever said
  const platform::HostAddress loopback = platform::DottedAddress("127.0.0.1");
  platform::Socket socket;
  ASSERT_EQ(socket.Create(), 0);
  ASSERT_EQ(socket.Connect(loopback, silent.Port(), In(milliseconds(1000))), 0);
  // A connected socket is writable at once.
  EXPECT_EQ(socket.WaitUntil(platform::SocketWait::Writable, In(milliseconds(1000))), 0);

  const steady_clock::time_point start = steady_clock::now();
  EXPECT_EQ(socket.WaitUntil(platform::SocketWait::Readable, start + milliseconds(200)), ETIMEDOUT);
  const steady_clock::duration waited = steady_clock::now() - start;
  // The lower bound shows the wait did not return early; the upper bound leaves room for
  // scheduling delay.
  EXPECT_GE(waited, milliseconds(200));
  EXPECT_LT(waited, milliseconds(1500));

  // A deadline already past dials nothing.
  platform::Socket late;
  ASSERT_EQ(late.Create(), 0);
  // A deadline of now has already passed by the time Connect runs, so it returns ETIMEDOUT.
  EXPECT_EQ(late.Connect(loopback, silent.Port(), steady_clock::now()), ETIMEDOUT);
  EXPECT_TRUE(silent.ConnectionArrived());   // the first socket's
  // The listener saw exactly one connection, so the late socket never reached it.
  EXPECT_FALSE(silent.ConnectionArrived());  // and no other
}

}  // namespace
