// What a user token and an environment block hold on Windows: the token handle, and the
// block CreateEnvironmentBlock made; each released with its object.
#pragma once

#include <windows.h>
#include <userenv.h>

#include "platform/sessions.h"

namespace platform {

struct UserToken::Native {
  Native() = default;
  ~Native() { Reset(nullptr); }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  void Reset(HANDLE token) {
    if (handle != nullptr) CloseHandle(handle);
    handle = token;
  }
  HANDLE handle = nullptr;
};

struct EnvironmentBlock::Native {
  Native() = default;
  ~Native() { Reset(nullptr); }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  void Reset(void* environment) {
    if (block != nullptr) DestroyEnvironmentBlock(block);
    block = environment;
  }
  void* block = nullptr;
};

}  // namespace platform
