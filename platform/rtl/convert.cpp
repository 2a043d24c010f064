/*
 * Parses whole numbers with std::from_chars. It accepts a leading minus but not a plus, so a
 * single plus is stripped first and "+5" reads as 5.
 */
#include "platform/rtl/convert.h"

#include <charconv>

int32_t StrToInt(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Empty text, leftover characters ("12a", " 7") or a value past the int32 range all throw.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw EConvertError("'" + std::string(text) + "' não é um número inteiro válido");
  return value;
}
