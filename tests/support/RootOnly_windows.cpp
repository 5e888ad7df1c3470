/*
 * Decides whether the process counts as an administrator by checking its token for the built-in
 * Administrators group.
 */
#include <windows.h>

#include "tests/support/RootOnly.h"

namespace testsupport {

bool IsRoot() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // Two subauthorities, the built-in domain and the administrators alias, form the well-known
  // group SID.
  if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                0, 0, &administrators)) {
    return false;
  }
  BOOL member = FALSE;
  // A null token checks the caller's token; a failed check counts as not a member.
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  // The SID is freed before the result is returned, so every path after allocation releases it.
  FreeSid(administrators);
  return member != FALSE;
}

}  // namespace testsupport
