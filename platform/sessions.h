// Login sessions and user "tokens" (the stand-in for WTSEnumerateSessionsW,
// WTSQuerySessionInformationW(WTSConnectState), WTSQueryUserToken, the linked token,
// DuplicateTokenEx and CreateEnvironmentBlock).
//
// Sessions come from systemd-logind. A user token is the right to start programs as that
// user: only root holds it, so an ordinary caller fails at the token step, as a Windows
// program without the right to query other sessions' tokens does. Linux has no split
// administrator tokens, so there is never a linked token.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SessionInfo {
  std::string id;         // the system's name for the session
  std::uint32_t uid = 0;  // its user, where the system numbers users (Linux); else 0
  bool active = false;
};

// Where sessions come from: systemd-logind unless a test injected its own list.
using SessionSource = std::function<int(std::vector<SessionInfo>& sessions)>;
void SetSessionSource(SessionSource source);  // an empty function restores logind

// 0 on success, otherwise a system error number.
int EnumerateSessions(std::vector<SessionInfo>& sessions);

enum class ConnectState { Active, Inactive };
int QuerySessionConnectState(const SessionInfo& session, ConnectState& state);

// The right to start programs as a user; released with the object.
class UserToken {
 public:
  UserToken();
  ~UserToken();
  UserToken(const UserToken&) = delete;
  UserToken& operator=(const UserToken&) = delete;

  // The backend's own form of the token.
  struct Native;
  Native& GetNative() { return *native_; }
  const Native& GetNative() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

// The right to act as the session's user: EPERM unless the caller is root.
int QueryUserToken(const SessionInfo& session, UserToken& token);
// Always ENOENT: there is no linked (elevated) token on Linux.
int GetLinkedToken(const UserToken& token, UserToken& linked);
int DuplicateToken(const UserToken& token, UserToken& primary);

// The environment of a program started as the token's user, built from the user's
// account alone (on Linux HOME, USER, LOGNAME, SHELL and PATH), never from the caller's
// environment; released with the object.
class EnvironmentBlock {
 public:
  EnvironmentBlock();
  ~EnvironmentBlock();
  EnvironmentBlock(const EnvironmentBlock&) = delete;
  EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;

  // The backend's own form of the block.
  struct Native;
  Native& GetNative() { return *native_; }
  const Native& GetNative() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

int CreateEnvironmentBlock(const UserToken& token, EnvironmentBlock& block);

}  // namespace platform
