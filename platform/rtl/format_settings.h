#pragma once
// The regional separators that numbers are shown with: the process's locale
// (LC_NUMERIC from the environment), English separators where it names none.

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};

// The settings in force; read from the environment on first use.
const TFormatSettings& FormatSettings();
// Replaces them (start-up and tests only: not synchronised with readers).
void SetFormatSettings(const TFormatSettings& settings);
// The separators of a named locale ("" is the environment's); English when it is unknown.
TFormatSettings FormatSettingsOfLocale(const char* name);
