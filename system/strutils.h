// Text conversions between the system code page, UTF-16 (wide) and UTF-8.
// Each converts the whole input; an empty input or a failed conversion gives an empty
// text, and a standard exception on the way is logged and gives an empty text too.
#pragma once

#include <string>

namespace strutils {

std::wstring MBToWide(const std::string& text);
std::string WideToMB(const std::wstring& text);
std::string WideToUTF8(const std::wstring& text);

}  // namespace strutils
