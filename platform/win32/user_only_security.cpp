/*
 * Builds an SDDL string that grants the process's user generic full access and no one else, then
 * parses it into LocalAlloc memory owned by the returned SecurityDescriptor; an empty user SID
 * gives null.
 */
#include "platform/win32/user_only_security.h"

#include <sddl.h>

#include <string>
#include <vector>

namespace platform::win32 {
namespace {

// The user of the process token as "S-1-5-...", or empty.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // With a null buffer, this call only reports the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  if (!read) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  const std::wstring sid = text;
  LocalFree(text);
  return sid;
}

}  // namespace

SecurityDescriptor UserOnlySecurity(bool inherit) {
  const std::wstring sid = CurrentUserSid();
  if (sid.empty()) return nullptr;
  // "P" blocks entries from the parent, "OICI" passes the entry on to child objects and
  // containers, and "GA" is generic all.
  const std::wstring text = std::wstring(L"D:P(A;") + (inherit ? L"OICI" : L"") + L";GA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return SecurityDescriptor(descriptor);
}

}  // namespace platform::win32
