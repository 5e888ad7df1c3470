// Splitting a command line into arguments with the Windows rules (CommandLineToArgvW
// and the C runtime): blanks separate arguments, double quotes group, 2n backslashes
// before a quote give n backslashes and a grouping quote, 2n+1 give n backslashes and a
// literal quote, other backslashes are literal, and "" inside quotes is a literal quote.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

}  // namespace platform
