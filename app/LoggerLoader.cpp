#include "app/LoggerLoader.h"

namespace {

// Set once the loader is gone at process exit, so late log calls do nothing.
std::atomic<bool> unloaded{false};

}  // namespace

LoggerLoader& LoggerLoader::Instance() {
  static LoggerLoader loader;  // initialised exactly once, thread-safe
  return loader;
}

LoggerLoader::LoggerLoader() {
  module_ = platform::DynamicLibrary::Load("Logger");
  getLogger_ = reinterpret_cast<GetLoggerFunction>(module_.Symbol("GetLogger"));
}

LoggerLoader::~LoggerLoader() {
  unloaded = true;
  getLogger_ = nullptr;
  module_.Free();
}

ILogger* LoggerLoader::GetLogger() noexcept {
  if (unloaded || getLogger_ == nullptr) return nullptr;
  ILogger* logger = nullptr;
  try {
    getLogger_(&logger);
  } catch (...) {
    return nullptr;  // a fault in the library counts as no logger
  }
  return logger;
}
