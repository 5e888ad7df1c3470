/*
 * Builds the "YYYY-MM-DD HH:MM:SS.mmm" time stamp of a log line from one system clock reading,
 * using each system's LocalTime for the date and time part.
 */
#include <chrono>
#include <cstdio>
#include <ctime>

#include "logger/LogFile.h"

namespace logfile {

std::string TimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::tm local = LocalTime(system_clock::to_time_t(now));
  // The milliseconds come from the same reading as the seconds, so both parts agree; for times
  // after the epoch they run 0..999.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%.*s.%03d", static_cast<int>(n), text,
                static_cast<int>(millis));
  return withMillis;
}

}  // namespace logfile
