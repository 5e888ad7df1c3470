// One running launcher per user (the stand-in for a named mutex held by the first
// instance, and a message that a later start sends it).
//
// The claim lasts as long as the object and ends with the process, however it ends, so a
// crashed instance never blocks the next start. Requests from another user are answered
// with nothing, in both directions.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
 public:
  enum class Claim {
    First,         // this is the one instance; the lock is held
    OtherRunning,  // another instance of this user holds the lock
    Unguarded,     // no usable folder or lock: nothing tells whether another one runs
  };

  explicit SingleInstance(std::string name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Tries once to become the one instance.
  Claim TryClaim();
  // The system error number of what made the claim Unguarded, or of a listener that could
  // not be set up; 0 otherwise.
  int Error() const;

  // After OtherRunning: asks the running instance to bring its windows to the front.
  // True once it confirmed the request; false when it did not within the limit.
  bool AskToComeForward(std::chrono::milliseconds limit);

  // After First: calls onRequest for each request of a later start, on a thread of its
  // own (the caller hands the work to its user-interface thread), until StopListening or
  // the end of the object.
  void Listen(std::function<void()> onRequest);
  void StopListening();

  // The backend's own part, for its test seams.
  struct Native;
  explicit SingleInstance(std::unique_ptr<Native> native);
  const Native& GetNative() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace platform
