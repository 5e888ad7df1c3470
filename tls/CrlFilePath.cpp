#include "tls/CrlFilePath.h"

#include "system/strutils.h"

namespace {

// The URL goes to the download program as its first argument, unquoted: a blank, a quote
// or a control character in it would split it or move the destination argument.
bool IsUsableUrl(const std::string& url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || byte == '"') return false;
  }
  return !url.empty();
}

// A file name that stays inside the folder it is put in ("\" separates on Windows, where
// the certificates come from).
bool IsUsableFileName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"/\\") == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

}  // namespace

std::string CrlFilePath(const std::string& url, const std::wstring& folder) {
  if (!IsUsableUrl(url)) return {};
  const std::wstring wideUrl = strutils::MBToWide(url);
  const std::size_t slash = wideUrl.rfind(L'/');
  const std::wstring name = slash == std::wstring::npos ? wideUrl : wideUrl.substr(slash + 1);
  if (folder.empty() || !IsUsableFileName(name)) return {};
  const std::string path = strutils::WideToMB(folder + L"/" + name);
  if (path.find('"') != std::string::npos) return {};
  return path;
}
