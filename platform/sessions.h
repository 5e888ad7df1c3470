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
#include <string>
#include <vector>

namespace platform {

struct SessionInfo {
  std::string id;
  std::uint32_t uid = 0;
  bool active = false;
};

// Where sessions come from: systemd-logind unless a test injected its own list.
using SessionSource = std::function<int(std::vector<SessionInfo>& sessions)>;
void SetSessionSource(SessionSource source);  // an empty function restores logind

// 0 on success, otherwise an errno value.
int EnumerateSessions(std::vector<SessionInfo>& sessions);

enum class ConnectState { Active, Inactive };
int QuerySessionConnectState(const SessionInfo& session, ConnectState& state);

struct UserToken {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::string name;
  std::string home;
  std::string shell;
};

// The right to act as the session's user: EPERM unless the caller is root.
int QueryUserToken(const SessionInfo& session, UserToken& token);
// Always ENOENT: there is no linked (elevated) token on Linux.
int GetLinkedToken(const UserToken& token, UserToken& linked);
int DuplicateToken(const UserToken& token, UserToken& primary);

// "NAME=value" entries built from the user's account alone (HOME, USER, LOGNAME, SHELL,
// PATH), never from the caller's environment.
using EnvironmentBlock = std::vector<std::string>;
int CreateEnvironmentBlock(const UserToken& token, EnvironmentBlock& block);

}  // namespace platform
