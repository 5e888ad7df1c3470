// One running launcher per user (the stand-in for a named mutex held by the first
// instance, and a window message that a later start sends it).
//
// The first instance holds an advisory lock (flock) on "<folder>/<name>.lock" for as long
// as the object lives. The kernel drops the lock when the process ends, however it ends,
// so a crashed instance never blocks the next start. Beside the lock, the first instance
// listens on a Unix socket "<folder>/<name>.sock" for the requests of later starts.
//
// The folder is $XDG_RUNTIME_DIR when that is an absolute path to a folder of this user
// that nobody else may enter. Otherwise it is "<base>/<name>-<uid>" under $TMPDIR (or
// /tmp), made with mode 0700 and refused when it is a symbolic link, belongs to someone
// else or is open to others: anyone can plant names in a shared temporary folder.
// Connections from another user are answered with nothing, in both directions.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/unique_fd.h"

namespace platform {

struct InstanceFolders {
  std::string runtime;       // the per-user runtime folder; empty when there is none
  std::string fallbackBase;  // where the private fallback folder is made
};

// $XDG_RUNTIME_DIR, and $TMPDIR or /tmp.
InstanceFolders DefaultInstanceFolders();

class SingleInstance {
 public:
  enum class Claim {
    First,         // this is the one instance; the lock is held
    OtherRunning,  // another instance of this user holds the lock
    Unguarded,     // no usable folder or lock: nothing tells whether another one runs
  };

  explicit SingleInstance(std::string name, InstanceFolders folders = DefaultInstanceFolders());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Tries once to become the one instance.
  Claim TryClaim();
  // The errno of what made the claim Unguarded, or of a listening socket that could not
  // be set up; 0 otherwise.
  int Error() const { return error_; }
  // The folder in use; empty when none was usable.
  const std::string& Folder() const { return folderPath_; }

  // After OtherRunning: asks the running instance to bring its windows to the front.
  // True once it confirmed the request; false when it did not within the limit.
  bool AskToComeForward(std::chrono::milliseconds limit);

  // After First: calls onRequest for each request of a later start, on a thread of its
  // own (the caller hands the work to its user-interface thread), until StopListening or
  // the end of the object.
  void Listen(std::function<void()> onRequest);
  void StopListening();

 private:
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

}  // namespace platform
