// Starting a program as the user of the machine's active session, optionally waiting for
// it with a time limit.
#include <cerrno>
#include <vector>

#include "app/Log.h"
#include "platform/sessions.h"
#include "platform/user_process.h"
#include "system/CPLSystem.h"

namespace CPL {
namespace {

constexpr const char* kFunction = "CPL::CPLSystem::ExecuteProcessAsUser";
constexpr const char* kTag = "CPL";
constexpr std::uint32_t kNotStarted = 0xFFFFFFFFu;
constexpr std::uint32_t kTerminatedExitCode = 258;  // WAIT_TIMEOUT

// The first active session whose user's token can be had, as a primary token.
bool GetActiveSessionUserToken(platform::UserToken& primaryToken) {
  std::vector<platform::SessionInfo> sessions;
  if (const int error = platform::EnumerateSessions(sessions); error != 0) {
    ZLOG(kFunction, kTag, 4, "Failed to enum the sessions, ret: ", error);
    return false;
  }
  for (const platform::SessionInfo& session : sessions) {
    platform::ConnectState state;
    if (platform::QuerySessionConnectState(session, state) != 0 ||
        state != platform::ConnectState::Active) {
      continue;
    }
    platform::UserToken userToken;
    if (platform::QueryUserToken(session, userToken) != 0) continue;
    platform::UserToken linkedToken;
    const bool hasLinked = platform::GetLinkedToken(userToken, linkedToken) == 0;
    if (platform::DuplicateToken(hasLinked ? linkedToken : userToken, primaryToken) == 0) {
      return true;
    }
  }
  ZLOG(kFunction, kTag, 4, "Failed to get user token");
  return false;
}

// The program's folder, keeping the separator before the program's name.
std::wstring WorkingFolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace

bool CPLSystem::ExecuteProcessAsUser() {
  platform::UserToken primaryToken;
  if (!GetActiveSessionUserToken(primaryToken)) return false;

  platform::EnvironmentBlock environment;
  if (const int error = platform::CreateEnvironmentBlock(primaryToken, environment); error != 0) {
    ZLOG(kFunction, kTag, 4, "Failed to create environment block, err: ", error);
    return false;
  }

  exitCode = kNotStarted;
  platform::ProcessHandle process;
  const bool started = platform::CreateProcessAsUser(primaryToken, path, parameters, environment,
                                                     WorkingFolderOf(path), process) == 0;
  if (!started || !wait) return true;

  // Seconds to milliseconds in 32-bit arithmetic, used unsigned: -1 s is about 49.7 days.
  const std::uint32_t limit = static_cast<std::uint32_t>(timeoutSeconds) * 1000u;
  if (platform::WaitForProcess(process, limit) == platform::WaitTimeout) {
    platform::TerminateProcess(process, kTerminatedExitCode);
    ZLOG(kFunction, kTag, 4, "Timed out for ", limit, " milliseconds");
    return false;
  }
  std::uint32_t code = kNotStarted;
  if (platform::GetExitCodeProcess(process, code)) exitCode = code;
  return true;
}

}  // namespace CPL
