#pragma once
// Deployment settings from the process environment.
#include <string>

// The variable's value, or the default when it is unset (an empty value counts as set).
std::string GetEnvironmentVariable(const char* name, const std::string& defaultValue);
// A whole-number setting; the default when unset or not a number.
long GetEnvironmentNumber(const char* name, long defaultValue);
// A count or a time in ms: from 0 to 1,000,000,000, else the default.
int GetEnvironmentLimit(const char* name, int defaultValue);
