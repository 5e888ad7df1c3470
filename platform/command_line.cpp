/*
 * Splits a command line into arguments one character at a time under the Windows quoting rules. It
 * tracks whether it is inside quotes and counts each run of backslashes before deciding what the
 * run means.
 */
#include "platform/command_line.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
  std::vector<std::wstring> arguments;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (true) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::wstring argument;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
      std::size_t backslashes = 0;
      while (i < n && commandLine[i] == L'\\') {
        ++backslashes;
        ++i;
      }
      if (i < n && commandLine[i] == L'"') {
        // Example: three backslashes and a quote give one backslash and a literal quote; two
        // backslashes and a quote give one backslash and switch quoting.
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
        } else if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
          argument += L'"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, L'\\');
        if (i < n && (quoted || !IsBlank(commandLine[i]))) argument += commandLine[i++];
      }
    }
    // The argument is pushed even when empty, so a lone "" gives one empty argument.
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace platform
