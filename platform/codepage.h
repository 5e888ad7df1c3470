// Code-page conversions (the stand-in for MultiByteToWideChar / WideCharToMultiByte).
// The "ANSI code page" is the narrow encoding of the process locale; UTF-8 is UTF-8.
// Wide text is wchar_t (UTF-32 on Linux).
#pragma once

#include <string>

namespace platform {

enum class CodePage { Ansi, Utf8 };

// Both convert srcLen units of src, embedded zeros included. With dst null or dstLen 0
// they return the number of units needed; otherwise the number written. 0 means failure
// (an invalid sequence, or dst too small), as with the Windows calls.
int MultiByteToWide(CodePage page, const char* src, int srcLen, wchar_t* dst, int dstLen);
int WideToMultiByte(CodePage page, const wchar_t* src, int srcLen, char* dst, int dstLen);

// Whole-string helpers for the platform layer itself; empty on failure.
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);

// Sets the process locale from the environment. A plain C/POSIX locale (no LC_ALL set)
// is coerced to C.UTF-8 so that file names outside ASCII survive the conversions.
void InitProcessLocale();

}  // namespace platform
