#pragma once
// A local date and time of day, as the database's DATE, TIME and TIMESTAMP
// columns hold it (no time zone). A date alone has a zero time; a time alone
// has a zero date.
#include <compare>

struct TDateTime {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  auto operator<=>(const TDateTime&) const = default;
};

// The server's local clock.
TDateTime Now();
TDateTime Date();  // today, time 00:00:00
TDateTime Time();  // the time of day, date zero
