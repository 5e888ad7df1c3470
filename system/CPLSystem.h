// A launch request: the caller fills the fields, calls one launch operation and reads the
// result back. Also home of the operating-system caption.
#pragma once

#include <cstdint>
#include <string>

namespace CPL {

class CPLSystem {
 public:
  bool wait = false;            // user-session launch: wait until the program ends
  std::uint16_t showCommand = 0;  // shell launch: the show command (0 = hidden)
  std::int32_t timeoutSeconds = -1;  // user-session launch with wait: longest wait
  std::uint32_t exitCode = 0;   // user-session launch: 0xFFFFFFFF until started and waited for
  std::wstring path;            // the program to start, a full path
  std::wstring parameters;      // its command-line parameters, possibly empty

  // Hands the program to the shell's "open"; true when the shell accepted it.
  bool ExecuteProcessViaShell();

  // Starts the program as the user of the machine's active session; see exitCode.
  bool ExecuteProcessAsUser();

  // The operating system's caption in UTF-8, or "n/a".
  static std::string GetCurrentOS();
};

}  // namespace CPL
