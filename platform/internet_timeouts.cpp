/*
 * Holds the process-wide transfer time-outs under one mutex, so a reader on any thread never sees
 * a half-written set.
 */
#include "platform/internet.h"

#include <mutex>

namespace platform {
namespace {

std::mutex timeoutsLock;
InternetTimeouts timeouts;

}  // namespace

void SetInternetTimeouts(const InternetTimeouts& value) {
  std::lock_guard<std::mutex> guard(timeoutsLock);
  timeouts = value;
}

InternetTimeouts GetInternetTimeouts() {
  std::lock_guard<std::mutex> guard(timeoutsLock);
  return timeouts;
}

}  // namespace platform
