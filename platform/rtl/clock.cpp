// The one place that reads the operating system's clock.
#include <chrono>
#include <ctime>

#include "platform/rtl/datetime.h"

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r fills the fields in the server's time zone; tm_year counts from 1900 and tm_mon
  // from 0, hence the offsets below.
  localtime_r(&secs, &local);
  // The milliseconds come from the same time point as the seconds, so the two always agree.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return TDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

TDateTime Date() {
  TDateTime t = Now();
  t.Hour = t.Minute = t.Second = t.Millisecond = 0;
  return t;
}

TDateTime Time() {
  TDateTime t = Now();
  // The time of day keeps its milliseconds; only the date is zeroed.
  t.Year = t.Month = t.Day = 0;
  return t;
}
