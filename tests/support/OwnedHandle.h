// A Windows handle owned by the test helpers (Windows build only): closed once, at the
// end or on Reset. Kept free of <windows.h> so the helpers' headers stay light.
#pragma once

#include <utility>

namespace testsupport {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(void* handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  void* Get() const { return handle_; }
  bool IsOpen() const { return handle_ != nullptr; }
  void Reset(void* handle = nullptr);

 private:
  void* handle_ = nullptr;
};

}  // namespace testsupport
