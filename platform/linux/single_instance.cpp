/*
 * Keeps one running instance per user and name. TryClaim opens a private folder (the runtime
 * folder, else a fallback under a temporary base), takes a non-blocking flock on "<name>.lock"
 * and, when it gets the lock, binds "<name>.sock" there. A later start that gets OtherRunning
 * calls AskToComeForward, which connects, checks the peer's uid, sends kRequest and waits for
 * kAnswer. The winner calls Listen, which starts a thread running Serve; each accepted connection
 * is answered by running onRequest. StopListening, also called by the destructor, wakes that
 * thread through an eventfd and joins it before the socket name is removed.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/linux/single_instance_folders.h"
#include "platform/linux/unique_fd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The whole exchange is one request line from the later start and one answer line after the
// callback ran; Receive compares the full text, so any other bytes fail it.
constexpr char kRequest[] = "come-forward\n";
constexpr char kAnswer[] = "ok\n";
// A peer of our own that connects and then says nothing holds the listener no longer.
constexpr std::chrono::milliseconds kAnswerLimit{1000};

// An unset variable and an empty one both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// A folder only this user may enter: ours, no rights for group or others.
bool IsPrivateFolder(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  // A non-folder or a folder of another user fails with errno EPERM, which the callers copy into
  // error_.
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    errno = EPERM;
    return false;
  }
  // Mode 0700 passes; 0750 fails on the group bits, and 0600 fails for lacking the owner's search
  // right.
  if ((info.st_mode & 0077) != 0 || (info.st_mode & 0700) != 0700) {
    errno = EPERM;
    return false;
  }
  return true;
}

bool PeerIsUs(int connection) {
  struct ucred peer {};
  socklen_t size = sizeof(peer);
  // SO_PEERCRED gives the credentials of the process at the other end; a failed query counts as a
  // stranger.
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid();
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A passed deadline gives 0, which makes poll return at once.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads until the text arrived whole, the peer closed, or the deadline passed.
bool Receive(int fd, const std::string& expected, Clock::time_point deadline) {
  std::string received;
  char buffer[64];
  // Reading stops once at least as many bytes as expected arrived, so extra bytes fail the
  // comparison: expecting "ok\n" and getting "ok\nx" in one recv gives false.
  while (received.size() < expected.size()) {
    pollfd wait{fd, POLLIN, 0};
    // A poll that times out (0) or fails ends the wait as a failure.
    if (poll(&wait, 1, MillisecondsLeft(deadline)) <= 0) return false;
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    // EINTR or EAGAIN (a wake with nothing to read on the non-blocking socket) retries; the
    // deadline still bounds the loop through poll.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 means the peer closed before the text was whole.
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received == expected;
}

bool SendAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE signal.
    const ssize_t put = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    sent += static_cast<std::size_t>(put);
  }
  return true;
}

// The address of a name in the open folder, reached through the folder's descriptor so
// that nothing on the way can be swapped after the folder was checked.
bool AddressOf(const std::string& path, sockaddr_un& address) {
  // Unused bytes of sun_path stay zero; the terminating null is copied too, which is why a path
  // must be at least one byte shorter than sun_path.
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

InstanceFolders DefaultInstanceFolders() {
  // An unset runtime folder becomes empty, which OpenRuntimeFolder rejects as not absolute, so the
  // fallback is used.
  return {EnvOr("XDG_RUNTIME_DIR", ""), EnvOr("TMPDIR", "/tmp")};
}

// folder_ serves every name lookup, lock_ is held while this instance is first, listener_ while it
// can serve, and wake_ while a thread runs; error_ keeps the errno value of the last failed step
// for Error(). Members are destroyed in reverse order, so after the destructor body wake_,
// listener_, lock_ and folder_ close in that order.
struct SingleInstance::Native {
  Native(std::string name, InstanceFolders folders)
      : name_(std::move(name)), folders_(std::move(folders)) {}
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  Claim TryClaim();
  bool AskToComeForward(std::chrono::milliseconds limit);
  void Listen(std::function<void()> onRequest);
  void StopListening();

  bool OpenFolder();
  bool OpenRuntimeFolder();
  bool OpenFallbackFolder();
  void OpenListeningSocket();
  std::string SocketPath() const;
  void Serve(const std::function<void()>& onRequest);
  void Answer(int connection, const std::function<void()>& onRequest);

  std::string name_;
  InstanceFolders folders_;
  std::string folderPath_;
  UniqueFd folder_;
  UniqueFd lock_;
  UniqueFd listener_;
  UniqueFd wake_;  // an eventfd that ends the listening thread
  std::thread thread_;
  int error_ = 0;
};

SingleInstance::SingleInstance(std::string name)
    : SingleInstance(std::make_unique<Native>(std::move(name), DefaultInstanceFolders())) {}

SingleInstance::SingleInstance(std::unique_ptr<Native> native) : native_(std::move(native)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::TryClaim() { return native_->TryClaim(); }

int SingleInstance::Error() const { return native_->error_; }

bool SingleInstance::AskToComeForward(std::chrono::milliseconds limit) {
  return native_->AskToComeForward(limit);
}

void SingleInstance::Listen(std::function<void()> onRequest) { native_->Listen(std::move(onRequest)); }

void SingleInstance::StopListening() { native_->StopListening(); }

SingleInstance SingleInstanceIn(std::string name, InstanceFolders folders) {
  return SingleInstance(std::make_unique<SingleInstance::Native>(std::move(name), std::move(folders)));
}

std::string InstanceFolder(const SingleInstance& instance) { return instance.GetNative().folderPath_; }

SingleInstance::Native::~Native() {
  // The thread must be joined before listener_ closes, since Serve polls it.
  StopListening();
  // Only an instance that bound the socket removes its name, relative to the folder descriptor; a
  // later start that never listened leaves it alone.
  if (listener_.IsOpen()) unlinkat(folder_.Get(), (name_ + ".sock").c_str(), 0);
  // The lock goes last: until then no other instance can take over the socket's name.
}

SingleInstance::Claim SingleInstance::Native::TryClaim() {
  // No usable folder means no guard at all; the caller learns why from Error().
  if (!OpenFolder()) {
    error_ = errno;
    return Claim::Unguarded;
  }
  const std::string lockName = name_ + ".lock";
  // Read access is all flock needs, so a lock file made under a strict umask still opens.
  UniqueFd lock(openat(folder_.Get(), lockName.c_str(),
                       O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat info {};
  if (!lock.IsOpen() || fstat(lock.Get(), &info) != 0) {
    error_ = errno;
    return Claim::Unguarded;
  }
  // O_NOFOLLOW already refuses a symbolic link; other file types and other owners are refused
  // here.
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    error_ = EPERM;
    return Claim::Unguarded;
  }
  // With LOCK_NB a lock held through another open file fails at once with EWOULDBLOCK, the sign
  // that a first instance lives; the lock lasts as long as lock_ stays open.
  if (flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Claim::OtherRunning;
    error_ = errno;
    return Claim::Unguarded;
  }
  // The socket is opened only while the lock is held, so two instances never both unlink and bind
  // the same name.
  lock_ = std::move(lock);
  OpenListeningSocket();
  return Claim::First;
}

bool SingleInstance::Native::OpenFolder() {
  if (OpenRuntimeFolder()) return true;
  return OpenFallbackFolder();
}

bool SingleInstance::Native::OpenRuntimeFolder() {
  // An empty or relative runtime path is skipped in favour of the fallback.
  if (!IsAbsolute(folders_.runtime)) return false;
  UniqueFd folder(open(folders_.runtime.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen() || !IsPrivateFolder(folder.Get())) return false;
  folder_ = std::move(folder);
  folderPath_ = folders_.runtime;
  return true;
}

bool SingleInstance::Native::OpenFallbackFolder() {
  const std::string base = IsAbsolute(folders_.fallbackBase) ? folders_.fallbackBase : "/tmp";
  UniqueFd baseFolder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!baseFolder.IsOpen()) return false;
  // For name "app" run by uid 1000 the leaf is "app-1000", so the folder becomes e.g.
  // /tmp/app-1000.
  const std::string leaf = name_ + "-" + std::to_string(geteuid());
  const bool made = mkdirat(baseFolder.Get(), leaf.c_str(), 0700) == 0;
  // An existing folder is accepted here and judged only after it is opened.
  if (!made && errno != EEXIST) return false;
  // O_NOFOLLOW makes a symbolic link planted under that name fail to open.
  UniqueFd folder(openat(baseFolder.Get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.IsOpen()) return false;
  // A folder just made may have lost rights to the umask; one found is taken as it is.
  if (made) {
    struct stat info {};
    // The mode is changed only on a folder that belongs to us.
    if (fstat(folder.Get(), &info) == 0 && info.st_uid == geteuid()) fchmod(folder.Get(), 0700);
  }
  if (!IsPrivateFolder(folder.Get())) return false;
  folder_ = std::move(folder);
  folderPath_ = base + "/" + leaf;
  return true;
}

std::string SingleInstance::Native::SocketPath() const {
  // The path runs through /proc/self/fd/<folder descriptor>, so bind and connect reach the folder
  // that was checked even if its name is replaced later; folder descriptor 5 and name "app" give
  // "/proc/self/fd/5/app.sock".
  return "/proc/self/fd/" + std::to_string(folder_.Get()) + "/" + name_ + ".sock";
}

void SingleInstance::Native::OpenListeningSocket() {
  // A socket left by an instance that crashed: ours, in our private folder.
  unlinkat(folder_.Get(), (name_ + ".sock").c_str(), 0);
  sockaddr_un address{};
  UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener.IsOpen() || !AddressOf(SocketPath(), address) ||
      bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener.Get(), 8) != 0) {
    // On failure listener_ stays closed and TryClaim still reports First; Listen then does
    // nothing.
    error_ = errno;
    return;
  }
  listener_ = std::move(listener);
}

bool SingleInstance::Native::AskToComeForward(std::chrono::milliseconds limit) {
  // Needs the folder opened by TryClaim, whatever the lock result was.
  if (!folder_.IsOpen()) return false;
  const Clock::time_point deadline = Clock::now() + limit;
  sockaddr_un address{};
  if (!AddressOf(SocketPath(), address)) return false;
  // The running instance may have taken the lock a moment ago and not yet be listening.
  for (;;) {
    UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.IsOpen()) return false;
    // Once connected, the whole exchange must succeed: same uid, request sent, answer before the
    // deadline.
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      return PeerIsUs(connection.Get()) && SendAll(connection.Get(), kRequest) &&
             Receive(connection.Get(), kAnswer, deadline);
    }
    // ENOENT (no socket yet), ECONNREFUSED (a name but no listener) and EAGAIN (backlog full) are
    // retried every 50 ms until the deadline; any other error fails at once.
    if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void SingleInstance::Native::Listen(std::function<void()> onRequest) {
  // Without a listener, or with a thread already running, Listen does nothing.
  if (!listener_.IsOpen() || thread_.joinable()) return;
  wake_ = UniqueFd(eventfd(0, EFD_CLOEXEC));
  if (!wake_.IsOpen()) {
    error_ = errno;
    return;
  }
  // The thread captures this, so Native must outlive it; the destructor's StopListening joins it.
  thread_ = std::thread([this, onRequest = std::move(onRequest)] { Serve(onRequest); });
}

void SingleInstance::Native::StopListening() {
  // Nothing to stop when no thread runs, so a second call is harmless.
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  if (write(wake_.Get(), &one, sizeof(one)) != sizeof(one)) {
    // An eventfd write fails only when its counter is full, and then it is readable.
  }
  thread_.join();
  // A later Listen makes a fresh eventfd.
  wake_.Reset();
}

void SingleInstance::Native::Serve(const std::function<void()>& onRequest) {
  for (;;) {
    pollfd waits[2] = {{listener_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    // No timeout: the wait ends only for a connection or the eventfd, and any poll error other
    // than EINTR ends the thread.
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake check comes first, so a stop request wins over pending connections.
    if (waits[1].revents != 0) return;
    if ((waits[0].revents & POLLIN) == 0) continue;
    // Connections are served one at a time on this thread, each bounded by kAnswerLimit, and
    // closed when connection leaves scope.
    UniqueFd connection(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (connection.IsOpen()) Answer(connection.Get(), onRequest);
  }
}

void SingleInstance::Native::Answer(int connection, const std::function<void()>& onRequest) {
  if (!PeerIsUs(connection)) return;
  // A stranger, a wrong request or silence past kAnswerLimit closes the connection without running
  // the callback, so the asker's Receive fails.
  if (!Receive(connection, kRequest, Clock::now() + kAnswerLimit)) return;
  try {
    onRequest();
  } catch (...) {
    return;  // the request was not passed on: no confirmation
  }
  // The answer goes out only after onRequest returned; a failed send is not reported, since the
  // asker judges by its own deadline.
  SendAll(connection, kAnswer);
}

}  // namespace platform
