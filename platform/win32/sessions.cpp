// Terminal-services sessions and the tokens of their users (wtsapi32, advapi32, userenv).
// Querying another session's user token needs the right to act as part of the operating
// system (a service); other callers fail at that step.
#include "platform/sessions.h"

#include "platform/win32/session_natives.h"

#include <wtsapi32.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

// Guards injectedSource, which SetSessionSource may replace while another thread enumerates.
std::mutex sourceLock;
// When set, EnumerateSessions calls it instead of reading the terminal-services list; empty until
// SetSessionSource is called.
SessionSource injectedSource;

int LastError() { return static_cast<int>(GetLastError()); }

// The session number from its name; false for a name that is none.
bool SessionNumber(const SessionInfo& session, DWORD& number) {
  if (session.id.empty()) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(session.id.c_str(), &end, 10);
  // The whole name must be decimal digits: "12" gives 12, while "12a" stops at 'a' and is refused.
  if (*end != '\0') return false;
  number = static_cast<DWORD>(value);
  return true;
}

// Appends one entry per session on this server, with the session number as decimal text so
// SessionNumber can read it back; the list from WTSEnumerateSessionsW is freed before returning 0,
// and a failed enumeration returns the system error.
int TerminalSessions(std::vector<SessionInfo>& sessions) {
  WTS_SESSION_INFOW* list = nullptr;
  DWORD count = 0;
  if (!WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count)) return LastError();
  for (DWORD i = 0; i < count; ++i) {
    SessionInfo session;
    session.id = std::to_string(list[i].SessionId);
    session.active = list[i].State == WTSActive;
    sessions.push_back(std::move(session));
  }
  WTSFreeMemory(list);
  return 0;
}

}  // namespace

// An empty source brings back the terminal-services list.
void SetSessionSource(SessionSource source) {
  std::lock_guard<std::mutex> guard(sourceLock);
  injectedSource = std::move(source);
}

// Copies the source under the lock and calls it outside, so a slow source does not hold up
// SetSessionSource; clearing first means the caller sees only this call's sessions.
int EnumerateSessions(std::vector<SessionInfo>& sessions) {
  sessions.clear();
  SessionSource source;
  {
    std::lock_guard<std::mutex> guard(sourceLock);
    source = injectedSource;
  }
  return source ? source(sessions) : TerminalSessions(sessions);
}

// Reads the state as a WTS_CONNECTSTATE_CLASS from a system-allocated buffer; any state but
// WTSActive, or a buffer too short to hold one, counts as Inactive, and a name that is not a
// number gives ERROR_INVALID_PARAMETER.
int QuerySessionConnectState(const SessionInfo& session, ConnectState& state) {
  DWORD number = 0;
  if (!SessionNumber(session, number)) return ERROR_INVALID_PARAMETER;
  wchar_t* buffer = nullptr;
  DWORD size = 0;
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, number, WTSConnectState, &buffer, &size)) {
    return LastError();
  }
  const bool active = size >= sizeof(WTS_CONNECTSTATE_CLASS) &&
                      *reinterpret_cast<const WTS_CONNECTSTATE_CLASS*>(buffer) == WTSActive;
  WTSFreeMemory(buffer);
  state = active ? ConnectState::Active : ConnectState::Inactive;
  return 0;
}

UserToken::UserToken() : native_(std::make_unique<Native>()) {}

UserToken::~UserToken() = default;

int QueryUserToken(const SessionInfo& session, UserToken& token) {
  DWORD number = 0;
  if (!SessionNumber(session, number)) return ERROR_INVALID_PARAMETER;
  HANDLE handle = nullptr;
  if (!WTSQueryUserToken(number, &handle)) return LastError();
  token.GetNative().Reset(handle);
  return 0;
}

// Returns the token linked to this one; the user-session launch falls back to the original token
// whenever this returns non-zero.
int GetLinkedToken(const UserToken& token, UserToken& linked) {
  TOKEN_LINKED_TOKEN result{};
  DWORD size = 0;
  if (!GetTokenInformation(token.GetNative().handle, TokenLinkedToken, &result, sizeof result, &size)) {
    return LastError();
  }
  linked.GetNative().Reset(result.LinkedToken);
  return 0;
}

// Makes a primary token, the kind CreateProcessAsUserW takes, with the most access the source
// token allows.
int DuplicateToken(const UserToken& token, UserToken& primary) {
  HANDLE duplicate = nullptr;
  if (!DuplicateTokenEx(token.GetNative().handle, MAXIMUM_ALLOWED, nullptr, SecurityIdentification,
                        TokenPrimary, &duplicate)) {
    return LastError();
  }
  primary.GetNative().Reset(duplicate);
  return 0;
}

EnvironmentBlock::EnvironmentBlock() : native_(std::make_unique<Native>()) {}

EnvironmentBlock::~EnvironmentBlock() = default;

// The user's own environment, not the caller's.
int CreateEnvironmentBlock(const UserToken& token, EnvironmentBlock& block) {
  void* environment = nullptr;
  if (!::CreateEnvironmentBlock(&environment, token.GetNative().handle, FALSE)) return LastError();
  block.GetNative().Reset(environment);
  return 0;
}

}  // namespace platform
