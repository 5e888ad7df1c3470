// The interface of the external logging library, as the library exports it.
// The program obtains an ILogger through the library's C entry "GetLogger" and calls
// only Log; it never releases the object, which belongs to the library.
#pragma once

class ILogger {
 public:
  virtual void Release() = 0;
  virtual void Log(int line, const wchar_t* function, const wchar_t* tag, int level,
                   const wchar_t* message) = 0;

 protected:
  ~ILogger() = default;
};

// Signature of the library's entry: fills *logger, or leaves it null.
extern "C" {
typedef void (*GetLoggerFunction)(ILogger** logger);
}
