// Process-wide holder of the external logging library and its "GetLogger" entry.
#pragma once

#include <atomic>

#include "logger/ILogger.h"
#include "platform/dynamic_library.h"

class LoggerLoader {
 public:
  // The one loader of the process; the library is loaded on the first call only, also
  // when several threads make that call at the same moment.
  static LoggerLoader& Instance();

  // Asks the library for its logger anew; null when there is no library, no entry, or
  // the entry failed. Never throws.
  ILogger* GetLogger() noexcept;

  LoggerLoader(const LoggerLoader&) = delete;
  LoggerLoader& operator=(const LoggerLoader&) = delete;

 private:
  LoggerLoader();
  ~LoggerLoader();

  platform::DynamicLibrary module_;
  GetLoggerFunction getLogger_ = nullptr;
};
