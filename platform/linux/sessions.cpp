/*
 * Implements the session and user-token interface with systemd-logind and the passwd database.
 * EnumerateSessions uses an injected SessionSource when one is set, or logind otherwise.
 * QueryUserToken fills a token from the passwd entry for a session's uid, and
 * CreateEnvironmentBlock builds a small environment from that token. Connect state is taken from
 * the active flag recorded at enumeration. Linked tokens are never available.
 */
#include "platform/sessions.h"

#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/linux/session_natives.h"

namespace platform {
namespace {

// The interface carries user and group ids as fixed-width numbers; they are the system's own.
static_assert(std::is_same_v<uid_t, std::uint32_t> && std::is_same_v<gid_t, std::uint32_t>);

std::mutex sourceLock;
SessionSource injectedSource;

// logind hands out malloc'ed arrays of malloc'ed strings.
struct StringArrayFree {
  void operator()(char** strings) const {
    for (char** s = strings; s != nullptr && *s != nullptr; ++s) std::free(*s);
    std::free(strings);
  }
};

int LogindSessions(std::vector<SessionInfo>& sessions) {
  char** raw = nullptr;
  const int count = sd_get_sessions(&raw);
  // The array is owned before count is checked, so it is freed on every return path.
  std::unique_ptr<char*, StringArrayFree> ids(raw);
  // sd_get_sessions reports failure as a negative errno, which is returned here as a positive
  // code.
  if (count < 0) return -count;
  for (int i = 0; i < count; ++i) {
    SessionInfo session;
    session.id = ids.get()[i];
    // A session whose uid cannot be read is skipped instead of failing the whole list.
    if (sd_session_get_uid(session.id.c_str(), &session.uid) < 0) continue;
    session.active = sd_session_is_active(session.id.c_str()) > 0;
    sessions.push_back(session);
  }
  return 0;
}

bool LookUpUser(uid_t uid, UserToken::Native& token) {
  passwd entry{};
  passwd* found = nullptr;
  // The buffer is a fixed 16 KiB; an entry that does not fit makes getpwuid_r fail, and the lookup
  // returns false.
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
  token.uid = entry.pw_uid;
  token.gid = entry.pw_gid;
  token.name = entry.pw_name != nullptr ? entry.pw_name : "";
  // A missing home becomes "/", and a missing or empty shell becomes "/bin/sh".
  token.home = entry.pw_dir != nullptr ? entry.pw_dir : "/";
  token.shell = entry.pw_shell != nullptr && *entry.pw_shell != '\0' ? entry.pw_shell : "/bin/sh";
  return true;
}

}  // namespace

UserToken::UserToken() : native_(std::make_unique<Native>()) {}

UserToken::~UserToken() = default;

EnvironmentBlock::EnvironmentBlock() : native_(std::make_unique<Native>()) {}

EnvironmentBlock::~EnvironmentBlock() = default;

void SetSessionSource(SessionSource source) {
  std::lock_guard<std::mutex> guard(sourceLock);
  injectedSource = std::move(source);
}

int EnumerateSessions(std::vector<SessionInfo>& sessions) {
  sessions.clear();
  SessionSource source;
  {
    std::lock_guard<std::mutex> guard(sourceLock);
    // The source is copied under the lock and called outside it, so it may call SetSessionSource
    // without deadlocking.
    source = injectedSource;
  }
  // A default-constructed, empty source selects logind.
  return source ? source(sessions) : LogindSessions(sessions);
}

int QuerySessionConnectState(const SessionInfo& session, ConnectState& state) {
  state = session.active ? ConnectState::Active : ConnectState::Inactive;
  return 0;
}

int QueryUserToken(const SessionInfo& session, UserToken& token) {
  // Callers that are not root get EPERM, even for their own session.
  if (geteuid() != 0) return EPERM;
  return LookUpUser(session.uid, token.GetNative()) ? 0 : ENOENT;
}

int GetLinkedToken(const UserToken&, UserToken&) { return ENOENT; }

int DuplicateToken(const UserToken& token, UserToken& primary) {
  // The copy is the whole passwd data, since a token has no separate primary form.
  primary.GetNative() = token.GetNative();
  return 0;
}

int CreateEnvironmentBlock(const UserToken& user, EnvironmentBlock& block) {
  const UserToken::Native& token = user.GetNative();
  // Only root gets the sbin folders in PATH.
  const char* path = token.uid == 0
                         ? "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                         : "/usr/local/bin:/usr/bin:/bin";
  // The assignment replaces anything the block held before.
  block.GetNative().entries = {"HOME=" + token.home, "USER=" + token.name,
                               "LOGNAME=" + token.name, "SHELL=" + token.shell,
                               std::string("PATH=") + path};
  return 0;
}

}  // namespace platform
