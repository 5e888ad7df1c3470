// The log file of the stand-in logging library: where it lies and how a line reaches it.
// One file per system (LogFile_posix.cpp, LogFile_windows.cpp); nothing here throws.
#pragma once

#include <ctime>
#include <string>

namespace logfile {

// Local time with milliseconds: "2026-12-17 04:29:24.123" (LogTime.cpp).
std::string TimeStamp();

// The broken-down local time of a moment, the reentrant form of each system.
std::tm LocalTime(std::time_t moment);

// Appends the text in one write, creating the file and its folders when missing, so
// lines from threads and processes never interleave. Errors are swallowed.
void Append(const std::string& text);

}  // namespace logfile
