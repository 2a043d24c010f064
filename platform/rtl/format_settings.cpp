// Reads the locale without switching the process's C locale, so that number
// parsing elsewhere (JSON, the database layer) keeps the "C" rules.
#include "platform/rtl/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <optional>

namespace {
std::optional<TFormatSettings>& Current() {
  static std::optional<TFormatSettings> settings;
  return settings;
}
}  // namespace

TFormatSettings FormatSettingsOfLocale(const char* name) {
  TFormatSettings result;
  locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return result;
  const char* decimal = nl_langinfo_l(RADIXCHAR, loc);
  const char* thousands = nl_langinfo_l(THOUSEP, loc);
  // Only single-byte separators; a locale naming none keeps the English one.
  if (decimal && decimal[0] && !decimal[1]) result.DecimalSeparator = decimal[0];
  if (thousands && thousands[0] && !thousands[1]) result.ThousandSeparator = thousands[0];
  if (result.ThousandSeparator == result.DecimalSeparator)
    result.ThousandSeparator = result.DecimalSeparator == ',' ? '.' : ',';
  freelocale(loc);
  return result;
}

const TFormatSettings& FormatSettings() {
  auto& current = Current();
  if (!current) current = FormatSettingsOfLocale("");
  return *current;
}

void SetFormatSettings(const TFormatSettings& settings) { Current() = settings; }
