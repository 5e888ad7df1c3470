// For a test row that has no meaning in the Windows build (under Wine): skips the rest of
// the test there with a one-line reason; elsewhere it does nothing.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// The reason shared by the rows that check Unix permission bits.
#define ZENTRIVO_NO_UNIX_MODES "Windows files carry no Unix permission bits"
