/*
 * Reads deployment settings with std::getenv, each function narrowing the one before it: a text,
 * then a base-10 long, then an int bounded to a billion.
 */
#include "platform/rtl/environment.h"

#include <cstdlib>

std::string GetEnvironmentVariable(const char* name, const std::string& defaultValue) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : defaultValue;
}

long GetEnvironmentNumber(const char* name, long defaultValue) {
  const char* value = std::getenv(name);
  if (!value || !*value) return defaultValue;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  // strtol stops at the first character that is not part of the number; any leftover, as in
  // "10ms", makes the whole value fall back to the default.
  return *end ? defaultValue : number;
}

int GetEnvironmentLimit(const char* name, int defaultValue) {
  const long value = GetEnvironmentNumber(name, defaultValue);
  // A negative value or one above a billion falls back to the default, so the narrowing cast
  // cannot truncate.
  return value >= 0 && value <= 1'000'000'000 ? static_cast<int>(value) : defaultValue;
}
