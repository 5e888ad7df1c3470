// The log file of the stand-in logging library: where it lies and how a line reaches it.
// One file per system (LogFile_posix.cpp, LogFile_windows.cpp); nothing here throws.
#pragma once

#include <string>

namespace logfile {

// Local time with milliseconds: "2026-12-17 04:29:24.123".
std::string TimeStamp();

// Appends the text in one write, creating the file and its folders when missing, so
// lines from threads and processes never interleave. Errors are swallowed.
void Append(const std::string& text);

}  // namespace logfile
